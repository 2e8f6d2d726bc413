# wexan-render end to end: a test signal, a render with a saved state, a render from that state,
# and the errors a user meets. Run with -DTOOL=<wexan-render> -DWORK=<scratch dir>.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run expect_ok)
  execute_process(COMMAND ${TOOL} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect_ok AND NOT rc EQUAL 0)
    message(FATAL_ERROR "wexan-render ${ARGN} failed (${rc}): ${err}")
  elseif(NOT expect_ok AND rc EQUAL 0)
    message(FATAL_ERROR "wexan-render ${ARGN} succeeded but should have failed")
  elseif(NOT expect_ok AND err STREQUAL "")
    message(FATAL_ERROR "wexan-render ${ARGN} failed without a message")
  endif()
endfunction()

run(TRUE --make-signal ${WORK}/in.wav --seconds 0.25)
run(TRUE --in ${WORK}/in.wav --out ${WORK}/out64.wav --gain 6 --low 0.1 --high -0.25 --output -3
         --bypass 1 --state-out ${WORK}/state.bin)
file(READ ${WORK}/state.bin state HEX)
# Gain 6, High -0.25, Output -3, Bypass 1 as the record stores them; Low went through a normalised value.
if(NOT state MATCHES "^0000000000001840[0-9a-f]+000000000000d0bf00000000000008c0000000000000f03f00000000$")
  message(FATAL_ERROR "unexpected state ${state}")
endif()
run(TRUE --in ${WORK}/in.wav --out ${WORK}/out32.wav --bits 32 --block 100 --state-in ${WORK}/state.bin)

run(FALSE --in ${WORK}/missing.wav --out ${WORK}/x.wav)
run(FALSE --bundle ${WORK} --in ${WORK}/in.wav --out ${WORK}/x.wav)
run(FALSE --in ${WORK}/in.wav --out ${WORK}/x.wav --loudness 11)
run(FALSE --in ${WORK}/in.wav)
run(FALSE --in ${WORK}/in.wav --out ${WORK}/x.wav --bits 24)
run(FALSE --in ${WORK}/in.wav --out ${WORK}/x.wav --state-in ${WORK}/missing.bin)
