#include "platform/pc/pic8259.h"

#include <gtest/gtest.h>

namespace {

Pic8259 Unmasked() {
  Pic8259 pic;
  pic.Imr = 0x00;
  return pic;
}

TEST(Pic8259Test, StartsInTheBiosState) {
  Pic8259 pic;
  EXPECT_EQ(pic.Read(0x21), 0xB8);
  pic.SetLine(4, true);
  EXPECT_EQ(pic.PendingLine(), -1) << "line 4 masked at start";
  pic.Write(0x21, pic.Read(0x21) & ~0x10);
  EXPECT_EQ(pic.PendingLine(), 4) << "the request latched while masked is kept";
}

TEST(Pic8259Test, LowerLineNumberWinsAndInServiceBlocksItsOwnAndLower) {
  Pic8259 pic = Unmasked();
  pic.SetLine(4, true);
  pic.SetLine(3, true);
  ASSERT_EQ(pic.PendingLine(), 3);
  pic.Acknowledge(3);
  EXPECT_EQ(pic.Isr, 0x08);
  EXPECT_EQ(pic.PendingLine(), -1) << "4 waits while 3 is in service";
  pic.SetLine(1, true);
  EXPECT_EQ(pic.PendingLine(), 1) << "a higher line nests";
  pic.Acknowledge(1);
  pic.Write(0x20, 0x20);
  EXPECT_EQ(pic.Isr, 0x08) << "EOI ends the highest in service, line 1";
  pic.Write(0x20, 0x20);
  EXPECT_EQ(pic.Isr, 0x00);
  EXPECT_EQ(pic.PendingLine(), 4);
}

TEST(Pic8259Test, EoiWithNothingInServiceIsIgnored) {
  Pic8259 pic = Unmasked();
  pic.SetLine(4, true);
  pic.Write(0x20, 0x20);
  EXPECT_EQ(pic.Isr, 0x00);
  EXPECT_EQ(pic.Irr, 0x10);
  EXPECT_EQ(pic.PendingLine(), 4);
}

TEST(Pic8259Test, RequestsLatchOnRisingEdgesOnly) {
  Pic8259 pic = Unmasked();
  pic.SetLine(4, true);
  pic.Acknowledge(4);
  pic.Write(0x20, 0x20);
  pic.SetLine(4, true);  // still high: no edge
  EXPECT_EQ(pic.PendingLine(), -1);
  pic.SetLine(4, false);
  EXPECT_EQ(pic.PendingLine(), -1);
  pic.SetLine(4, true);
  EXPECT_EQ(pic.PendingLine(), 4);
}

TEST(Pic8259Test, MaskHoldsARequestBackWithoutLosingIt) {
  Pic8259 pic = Unmasked();
  pic.Write(0x21, 0x08);
  pic.SetLine(3, true);
  pic.SetLine(4, true);
  EXPECT_EQ(pic.PendingLine(), 4);
  pic.Acknowledge(4);
  pic.Write(0x20, 0x20);
  pic.Write(0x21, 0x00);
  EXPECT_EQ(pic.PendingLine(), 3);
}

TEST(Pic8259Test, Ocw3SelectsIrrOrIsrForReads) {
  Pic8259 pic = Unmasked();
  pic.SetLine(3, true);
  pic.SetLine(4, true);
  pic.Acknowledge(3);
  EXPECT_EQ(pic.Read(0x20), 0x10) << "IRR by default";
  pic.Write(0x20, 0x0B);
  EXPECT_EQ(pic.Read(0x20), 0x08);
  pic.Write(0x20, 0x0A);
  EXPECT_EQ(pic.Read(0x20), 0x10);
  EXPECT_EQ(pic.Isr, 0x08) << "OCW3 is no EOI";
}

}  // namespace
