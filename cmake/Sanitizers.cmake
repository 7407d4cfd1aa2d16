# Sanitizer builds apply to every target, JUCE's modules included, so reports are complete.
if(VANTOREL_ASAN AND VANTOREL_TSAN)
  message(FATAL_ERROR "VANTOREL_ASAN and VANTOREL_TSAN cannot be combined")
endif()
# Every UBSan report stops the run, except four kinds that JUCE's own modules are known to produce
# (scripts/ubsan.supp names where): those recover so that their suppressions can apply, and
# UBSAN_OPTIONS=halt_on_error=1 still stops on any that is not suppressed.
set(VANTOREL_UBSAN_RECOVER -fno-sanitize-recover=undefined -fsanitize-recover=shift-base,signed-integer-overflow,enum,bounds)
if(VANTOREL_ASAN)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer ${VANTOREL_UBSAN_RECOVER})
  add_link_options(-fsanitize=address,undefined)
endif()
if(VANTOREL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# Fuzzing: every object gets libFuzzer's coverage hooks plus ASan and UBSan; only the fuzz targets
# link libFuzzer's driver (fuzz/CMakeLists.txt).
if(VANTOREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VANTOREL_FUZZ needs clang (configure with CC=clang CXX=clang++)")
  endif()
  if(VANTOREL_TSAN)
    message(FATAL_ERROR "VANTOREL_FUZZ and VANTOREL_TSAN cannot be combined")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      ${VANTOREL_UBSAN_RECOVER})
  add_link_options(-fsanitize=address,undefined)
endif()
