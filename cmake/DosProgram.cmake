# Real-mode DOS executables from the host g++.
#
#   quorvix_dos_program(<target> OUTPUT <NAME.EXE> STACK <bytes> SOURCES <files...>)
#
# compiles Sources with the DOS flags, links them with our runtime
# (platform/dos/) into an ELF file (with a map file beside it) and copies its
# MZ image to ${QUORVIX_DOS_DIR}/<NAME.EXE>. The program is a "tiny" one: code,
# data, bss and a Stack of the given size share one 64 KB segment, and the MZ
# header asks DOS for exactly that much memory (and room for the start-up
# code behind the stack), so that a program we start gets the rest.
#
# After each link cmake/check_dos_program.py checks the program (no call of
# start-up code from resident code, platform/sections.h; the MZ header) and
# prints its size and the memory DOS gives it.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(QUORVIX_DOS_RUNTIME_DIR ${CMAKE_CURRENT_LIST_DIR}/../platform/dos)
get_filename_component(QUORVIX_DOS_RUNTIME_DIR ${QUORVIX_DOS_RUNTIME_DIR} ABSOLUTE)
set(QUORVIX_DOS_PROGRAM_CHECK ${CMAKE_CURRENT_LIST_DIR}/check_dos_program.py)

# Compile options of every DOS object: 32-bit code with operand-size prefixes
# that runs in real mode on a 386, no library beyond stdint.h and stddef.h.
# Calls are what costs most there, so arguments go in registers, small
# structs (TextView) come back in registers and a callee removes its own
# stack arguments (the assembly entry points say cdecl).
add_library(quorvix_dos_options INTERFACE)
target_link_libraries(quorvix_dos_options INTERFACE quorvix_warnings)
target_include_directories(quorvix_dos_options INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/platform
  ${QUORVIX_GENERATED_DIR})
set(QUORVIX_DOS_FLAGS
  -m16 -march=i386 -Os -ffreestanding -fno-pic -fno-pie
  -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector
  -fcf-protection=none -mgeneral-regs-only -mpreferred-stack-boundary=2 -mregparm=3
  --param=min-pagesize=0 -fno-delete-null-pointer-checks
  -fomit-frame-pointer -freg-struct-return -mrtd
  # A static function called once stays a function of its own: inlined, its
  # text temporaries make the caller's frame and code larger, not smaller.
  -fno-inline-functions-called-once
  -ffunction-sections -fdata-sections -malign-data=abi
  # Our assembly is our code too: its warnings are errors.
  -Wa,--fatal-warnings)
set(QUORVIX_DOS_CXX_FLAGS -fno-exceptions -fno-rtti -fno-threadsafe-statics)
target_compile_options(quorvix_dos_options INTERFACE ${QUORVIX_DOS_FLAGS}
  $<$<COMPILE_LANGUAGE:CXX>:${QUORVIX_DOS_CXX_FLAGS}>)
# Options of every link: unused sections go, and the relocations stay in
# the ELF file for the check of references into start-up code.
set(QUORVIX_DOS_LINK_FLAGS --gc-sections --no-warn-rwx-segments --build-id=none --emit-relocs)
# The same flags for the tests that compile and link DOS code of their own,
# one a line.
string(REPLACE ";" "\n" quorvix_dos_flag_lines "${QUORVIX_DOS_FLAGS};${QUORVIX_DOS_CXX_FLAGS}")
file(WRITE ${CMAKE_BINARY_DIR}/dos/cxx-flags.txt "${quorvix_dos_flag_lines}\n")
string(REPLACE ";" "\n" quorvix_dos_link_lines "${QUORVIX_DOS_LINK_FLAGS}")
file(WRITE ${CMAKE_BINARY_DIR}/dos/ld-flags.txt "${quorvix_dos_link_lines}\n")
string(REPLACE ";" "," QUORVIX_DOS_LINKER_OPTION "LINKER:${QUORVIX_DOS_LINK_FLAGS}")

# The runtime, compiled into every DOS program as sources of its own (see
# below).
file(GLOB QUORVIX_DOS_RUNTIME_SOURCES CONFIGURE_DEPENDS
  ${QUORVIX_DOS_RUNTIME_DIR}/*.cpp ${QUORVIX_DOS_RUNTIME_DIR}/*.S)

file(MAKE_DIRECTORY ${QUORVIX_DOS_DIR})

function(quorvix_dos_program target)
  cmake_parse_arguments(PARSE_ARGV 1 DOS "" "OUTPUT;STACK" "SOURCES")
  if(NOT DOS_OUTPUT OR NOT DOS_STACK OR NOT DOS_SOURCES)
    message(FATAL_ERROR "quorvix_dos_program(${target}): OUTPUT, STACK and SOURCES are required")
  endif()
  set(elf ${CMAKE_CURRENT_BINARY_DIR}/${target}.elf)
  set(exe ${QUORVIX_DOS_DIR}/${DOS_OUTPUT})
  set(script ${QUORVIX_DOS_RUNTIME_DIR}/dos_program.ld)

  # The runtime is among the program's own sources, behind them: the link
  # order decides where every function lands, and the objects of an object
  # library are placed by each generator as it likes (Ninja before the
  # program's objects, Makefiles behind them), so the same sources gave other
  # bytes with another generator.
  add_executable(${target} ${DOS_SOURCES} ${QUORVIX_DOS_RUNTIME_SOURCES})
  target_link_libraries(${target} PRIVATE quorvix_dos_options)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${target}.elf
    SUFFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    LINK_DEPENDS "${script};${QUORVIX_DOS_PROGRAM_CHECK}")
  # g++ only drives ld here: no start files, no libraries, our script. The
  # stack size must be known before the script computes the MZ header.
  target_link_options(${target} PRIVATE
    -m16 -nostdlib -nostartfiles -static -no-pie
    LINKER:--defsym=__stack_size=${DOS_STACK}
    LINKER:-T,${script}
    ${QUORVIX_DOS_LINKER_OPTION}
    LINKER:-Map=${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} -O binary ${elf} ${exe}
    COMMAND ${Python3_EXECUTABLE} ${QUORVIX_DOS_PROGRAM_CHECK} --elf ${elf} --exe ${exe}
      --nm ${CMAKE_NM} --readelf ${CMAKE_READELF}
    BYPRODUCTS ${exe}
    VERBATIM)
endfunction()
