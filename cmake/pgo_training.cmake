# The training games of a profile-guided build, run by the instrumented
# door (cmake/pgo.cmake):
#   cmake -DDOOR=PROGRAM -DQUESTIONS=QUORIXTG.DAT -DPROFILE=DIR -DWORK=DIR -P pgo_training.cmake
# Every game runs on the virtual clock with a fixed seed and date, in a node
# folder made afresh, so the counts, and with them the optimised door, are
# the same from one build to the next. PROFILE is emptied first: gcov adds
# to the counts it finds.
#   - A caller on COM1 plays 120 questions, the answers in turn, and now
#     and then types a burst the prompt ignores: the screens sent, the
#     interrupt service both ways, the modem line and its telnet coding,
#     as a caller's TCP line has them.
#   - A local game of 40 questions from the keyboard: the local screen and
#     the keyboard alone.
cmake_minimum_required(VERSION 3.20)
foreach(name DOOR QUESTIONS PROFILE WORK)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "pgo_training.cmake needs -D${name}=")
  endif()
endforeach()
file(REMOVE_RECURSE "${PROFILE}" "${WORK}")
file(MAKE_DIRECTORY "${PROFILE}")

# node(DIR): a node folder with the question file.
function(node dir)
  file(MAKE_DIRECTORY "${dir}")
  file(COPY_FILE "${QUESTIONS}" "${dir}/QUORIXTG.DAT")
endfunction()

# play(DIR ARGS...): the door in DIR; any end but a clean one fails the build.
function(play dir)
  execute_process(COMMAND "${DOOR}" ${ARGN} WORKING_DIRECTORY "${dir}" RESULT_VARIABLE code
                  OUTPUT_QUIET ERROR_VARIABLE errors)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "training game in ${dir} ended with ${code}: ${errors}")
  endif()
endfunction()

# answers(OUT COUNT): an expect and a key for each of COUNT questions, then q.
function(answers out count)
  set(text "expect [y/n]\nsend n\n")
  foreach(i RANGE 1 ${count})
    math(EXPR choice "(${i} * 7) % 4 + 1")
    string(APPEND text "expect Enter Answer\n")
    math(EXPR burst "${i} % 10")
    if(burst EQUAL 0)
      string(APPEND text "send xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n")
    endif()
    string(APPEND text "send ${choice}\n")
  endforeach()
  string(APPEND text "expect Enter Answer\nsend q\n")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(remote "${WORK}/remote")
node("${remote}")
answers(script 120)
file(WRITE "${remote}/caller.txt" "${script}")
# The door information file of a remote caller at 38400 baud.
set(fields 0 "Training Caller" "" "" 38400 1 "" "" "" FALSE 10 "" "" 60 "" "" "" "" FALSE 38400)
list(JOIN fields "\r\n" information)
file(WRITE "${remote}/MVDOORS.DAT" "${information}\r\n")
play("${remote}" --console=none --clock=virtual@09:00:00 --date=2026-11-03 --seed=11
     --com1=script:caller.txt,telnet)

set(local "${WORK}/local")
node("${local}")
answers(keys 40)
file(WRITE "${local}/keys.txt" "${keys}")
play("${local}" --console=none --clock=virtual@21:30:00 --date=2026-06-14 --seed=5
     --keys=keys.txt --screen=screen.txt /L)
