# Smoke check of the headless frame runner, run as
#   cmake -DFRAMEBENCH=<path> -P framebench_smoke.cmake
# It runs a few short traced runs and checks the shape of the output, that a
# seed repeats a run, and that bad options are refused with exit status 2.

function(run_bench out_var rc_var)
  execute_process(COMMAND ${FRAMEBENCH} ${ARGN}
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE rc)
  set(${out_var} "${output}" PARENT_SCOPE)
  set(${rc_var} "${rc}" PARENT_SCOPE)
endfunction()

function(count_lines out_var text regex)
  string(REGEX MATCHALL "${regex}" found "${text}")
  list(LENGTH found n)
  set(${out_var} ${n} PARENT_SCOPE)
endfunction()

set(traced --frames 5 --trace --seed 1 --figures 3 --size 800x600)
run_bench(first rc ${traced})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "traced run failed with ${rc}")
endif()
count_lines(setups "${first}" "(^|\n)setup figure=[0-9]+ npts=")
count_lines(frames "${first}" "(^|\n)frame=[0-9]+ figure=[0-9]+ cx=")
count_lines(all "${first}" "\n")
if(NOT setups EQUAL 3 OR NOT frames EQUAL 15 OR NOT all EQUAL 18)
  message(FATAL_ERROR "expected 3 setup and 15 frame lines, got ${setups} and ${frames} of ${all}:\n${first}")
endif()
if(NOT first MATCHES "\nframe=5 figure=3 cx=[0-9]+ cy=[0-9]+ rad=[0-9]+ raddir=-?1 movedir=[0-9]+ ang=[0-9.]+\n$")
  message(FATAL_ERROR "the last line is not frame 5 of figure 3:\n${first}")
endif()

run_bench(second rc ${traced})
if(NOT first STREQUAL second)
  message(FATAL_ERROR "the same seed gave two different runs")
endif()

# Rotation off takes the same draws, so only rotstep differs at set-up.
run_bench(still rc ${traced} --rotate no)
string(REGEX MATCHALL "setup[^\n]*" setup_on "${first}")
string(REGEX MATCHALL "setup[^\n]*" setup_off "${still}")
string(REGEX REPLACE "rotstep=-?[0-9]+" "rotstep=?" setup_on "${setup_on}")
string(REGEX REPLACE "rotstep=0" "rotstep=?" setup_off "${setup_off}")
if(NOT setup_on STREQUAL setup_off)
  message(FATAL_ERROR "rotation off changed the figures:\n${setup_on}\n${setup_off}")
endif()

# A figure file as a Manual run takes it after a load: the whole records
# before the cut one, three characters of each value.
set(figure_file "${CMAKE_CURRENT_BINARY_DIR}/framebench_smoke_figures.txt")
file(WRITE "${figure_file}" "5,1000,120,40\n3 300 200 80\n4,5")
run_bench(manual rc --manual "${figure_file}" --frames 1 --trace --seed 1)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "--manual run failed with ${rc}")
endif()
count_lines(setups "${manual}" "(^|\n)setup figure=[0-9]+ ")
if(NOT setups EQUAL 2
   OR NOT manual MATCHES "setup figure=1 npts=5 cx=100 cy=120 rad=40 minrad=30 maxrad=60 "
   OR NOT manual MATCHES "setup figure=2 npts=3 cx=300 cy=200 rad=80 minrad=60 maxrad=120 ")
  message(FATAL_ERROR "--manual did not take the two whole records as a load does:\n${manual}")
endif()
file(REMOVE "${figure_file}")

# Paced, the frames come 60 a second, so three take at least 50 ms; every
# run ends with the processor time a frame took.
execute_process(COMMAND ${FRAMEBENCH} --frames 3 --paced --seed 1 --figures 2 --size 320x200
                OUTPUT_VARIABLE paced ERROR_VARIABLE paced_errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT paced MATCHES "^frames=3 seconds=(0\\.0[5-9]|0\\.[1-9]|[1-9])[0-9.]* fps="
   OR NOT paced_errors MATCHES "cpu_per_frame_us=[0-9]+\\.[0-9]\n")
  message(FATAL_ERROR "a paced run of 3 frames gave ${rc}:\n${paced}${paced_errors}")
endif()

foreach(bad "--figures;31" "--size;10" "--rotate;maybe" "--frames;0" "--seconds;abc" "--paced=yes" "--nonsense")
  run_bench(ignored rc ${bad})
  if(NOT rc EQUAL 2)
    message(FATAL_ERROR "framebench ${bad} gave exit status ${rc}, not 2")
  endif()
endforeach()

run_bench(help rc --help)
foreach(option --size --seed --figures --rotate --move --dilate --frames --seconds --manual --trace --paced --help)
  string(FIND "${help}" "${option}" at)
  if(NOT rc EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "--help does not document ${option}")
  endif()
endforeach()
