# Every JUCE module is compiled once, here, in one static library. Its include folders and
# definitions are re-exported so that our code sees the same configuration the modules were
# built with; the modules themselves are linked PRIVATE so no other target compiles them again.
# vantorel_third_party: the codec, image and FFT libraries that Debian's JUCE leaves out of its
# modules and links from the system instead.
add_library(vantorel_third_party INTERFACE)
if(WIN32)
  # Static MinGW builds from scripts/windows-thirdparty.sh (found through the toolchain's find
  # root), FFTW among them, so juce::dsp::FFT is FFTW on both platforms. zlib is named by its
  # archive: a bare -lz would pick its DLL import library.
  find_path(VANTOREL_WINDOWS_INCLUDE_DIR FLAC/all.h REQUIRED)
  foreach(lib FLAC vorbisfile vorbisenc vorbis ogg png16 jpeg z fftw3f)
    find_library(VANTOREL_WINDOWS_LIB_${lib} NAMES lib${lib}.a REQUIRED)
    target_link_libraries(vantorel_third_party INTERFACE ${VANTOREL_WINDOWS_LIB_${lib}})
  endforeach()
  target_include_directories(vantorel_third_party INTERFACE ${VANTOREL_WINDOWS_INCLUDE_DIR})
  # FLAC's headers otherwise declare its functions as imported from a DLL.
  target_compile_definitions(vantorel_third_party INTERFACE FLAC__NO_DLL)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VANTOREL_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisfile vorbisenc ogg)
  find_path(FFTW3_INCLUDE_DIR fftw3.h REQUIRED)
  find_library(FFTW3F_STATIC_LIBRARY NAMES libfftw3f.a REQUIRED)
  target_link_libraries(vantorel_third_party INTERFACE
    juce::pkgconfig_JUCE_IMG_LINUX_DEPS PkgConfig::VANTOREL_CODECS ${FFTW3F_STATIC_LIBRARY})
  target_include_directories(vantorel_third_party INTERFACE ${FFTW3_INCLUDE_DIR})
endif()

# Configuration shared by the module library and every target that includes JUCE headers.
set(VANTOREL_JUCE_DEFINITIONS
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_USE_MP3AUDIOFORMAT=1
  JUCE_USE_FLAC=1
  JUCE_USE_OGGVORBIS=1
  JUCE_DSP_USE_STATIC_FFTW=1
  JUCE_VST3_CAN_REPLACE_VST2=0
  JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0
  JUCE_MODAL_LOOPS_PERMITTED=1 # the tests pump the message loop; the product opens no modal loop
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)
if(NOT WIN32)
  # JACK beside ALSA for the Standalone application's devices (libjack is opened at run time, so
  # nothing needs it where no JACK is installed); its client is named after the product.
  list(APPEND VANTOREL_JUCE_DEFINITIONS JUCE_JACK=1 [[JUCE_JACK_CLIENT_NAME="Vantorel"]])
endif()

set(VANTOREL_JUCE_MODULES
  juce::juce_audio_basics
  juce::juce_audio_devices
  juce::juce_audio_formats
  juce::juce_audio_processors
  juce::juce_audio_utils
  juce::juce_core
  juce::juce_data_structures
  juce::juce_dsp
  juce::juce_events
  juce::juce_graphics
  juce::juce_gui_basics
  juce::juce_gui_extra)

# vantorel_add_juce_library(name [extra definitions...]) builds one module library.
function(vantorel_add_juce_library name)
  add_library(${name} STATIC)
  target_link_libraries(${name}
    PRIVATE
      ${VANTOREL_JUCE_MODULES}
    PUBLIC
      juce::juce_recommended_config_flags
      vantorel_third_party)
  target_compile_definitions(${name}
    PUBLIC
      ${VANTOREL_JUCE_DEFINITIONS} ${ARGN}
    INTERFACE
      $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
  target_include_directories(${name} INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
  set_target_properties(${name} PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
  # JUCE's headers are system headers for us: our warning flags apply to our code only.
  target_compile_options(${name} PRIVATE -w)
endfunction()

vantorel_add_juce_library(vantorel_juce)

# A second copy, able to host VST3 modules, for the host test only: the plug-in itself never hosts.
if(VANTOREL_BUILD_TESTS)
  vantorel_add_juce_library(vantorel_juce_host JUCE_PLUGINHOST_VST3=1)
endif()

# Flags for our own targets: JUCE's recommended warnings, no fast-math anywhere.
add_library(vantorel_warnings INTERFACE)
target_link_libraries(vantorel_warnings INTERFACE juce::juce_recommended_warning_flags)
if(VANTOREL_WERROR)
  target_compile_options(vantorel_warnings INTERFACE -Werror)
endif()
