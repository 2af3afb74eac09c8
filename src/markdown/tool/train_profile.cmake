# Runs the instrumented skelda-md over the training texts in every dialect, leaving its
# execution counts in PROFILE_DIR for the optimised build of the same sources.
#
#   cmake -DTRAINER=<program> -DINPUT_LIST=<file> -DPROFILE_DIR=<dir> -DSTAMP=<file>
#         -P train_profile.cmake
#
# INPUT_LIST holds one training file per line. Counts of an earlier run are removed first:
# they would add up with these, or belong to sources since changed.
file(REMOVE_RECURSE "${PROFILE_DIR}")
file(MAKE_DIRECTORY "${PROFILE_DIR}")
file(STRINGS "${INPUT_LIST}" inputs ENCODING UTF-8)
foreach(dialect commonmark gfm site obsidian)
  foreach(input IN LISTS inputs)
    execute_process(COMMAND "${TRAINER}" --dialect=${dialect}
                    INPUT_FILE "${input}" OUTPUT_FILE /dev/null RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "training run failed (${status}) on ${input}")
    endif()
  endforeach()
endforeach()
file(GLOB counts "${PROFILE_DIR}/*.gcda")
if(NOT counts)
  message(FATAL_ERROR "the training runs left no execution counts in ${PROFILE_DIR}")
endif()
file(TOUCH "${STAMP}")
