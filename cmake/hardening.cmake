# Debian's hardening for the native release build (the linux and ci presets): the compiler and
# linker flags dpkg-buildflags gives with every hardening feature on, that is fortified
# library calls, the stack protector, position-independent executables and a read-only
# relocation table bound at start (-z relro -z now). Debug information stays as the build
# type has it; the package strips the program anyway.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(FATAL_ERROR "MORL_HARDENING needs dpkg-buildflags (Debian: dpkg-dev)")
endif()

function(morl_dpkg_buildflags name out)
  # From the source folder, so the file-prefix map is the same however CMake runs again.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                          ${DPKG_BUILDFLAGS} --get ${name}
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  # The optimisation level and debug information are the build type's business.
  list(FILTER flags EXCLUDE REGEX "^-(g|O[0-9s]?)$")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

morl_dpkg_buildflags(CPPFLAGS hardening_cpp)
morl_dpkg_buildflags(CXXFLAGS hardening_cxx)
morl_dpkg_buildflags(LDFLAGS hardening_ld)
add_compile_options(${hardening_cpp} ${hardening_cxx})
add_link_options(${hardening_ld})
list(JOIN hardening_cpp " " cpp_text)
list(JOIN hardening_cxx " " cxx_text)
list(JOIN hardening_ld " " ld_text)
message(STATUS "Hardening from dpkg-buildflags: ${cpp_text} ${cxx_text} ${ld_text}")
