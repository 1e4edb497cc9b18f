# Fuzzing: every parser of outside input for 10 s under ASan and UBSan, built
# with clang and libFuzzer in a build directory of its own.
apt-get install -y -q clang-14 libclang-rt-14-dev
CXX=clang++-14 QX_FUZZ_BUILD="$PWD/build-ci-fuzz" fuzz/run 10
