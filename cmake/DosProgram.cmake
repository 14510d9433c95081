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
# Run as a script it does the checks of the build after each link:
#   cmake -DEXE=<NAME.EXE> -P DosProgram.cmake
#     prints the size of an executable and the memory DOS gives it;
#   cmake -DELF=<file.elf> -DREADELF=<readelf> -DNM=<nm> -P DosProgram.cmake
#     fails when a program that releases its start-up code before it starts
#     another (platform/sections.h) refers to that code from anywhere but its
#     entry and ProgramMain, and removes the ELF file so that the next build
#     links again.

# The relocations of the ELF file (kept by --emit-relocs) tell what refers to
# what. One that sits in resident code or data and points into .startup
# would be followed after the release, into memory that is no longer ours.
function(quorvix_check_startup_references elf readelf nm)
  execute_process(COMMAND ${nm} -S -C --defined-only ${elf} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${nm} ${elf} failed")
  endif()
  if(NOT symbols MATCHES "[ \t]__release_startup\n")
    return()
  endif()
  # CMake lists split at ";" and treat brackets specially: keep both out.
  string(REGEX REPLACE "[][;]" "_" symbols "${symbols}")
  string(REGEX MATCHALL "[^\n]+" symbol_lines "${symbols}")
  foreach(name __startup_start __startup_end __entry_end)
    string(REGEX MATCH "\n([0-9a-f]+) [A-Za-z] ${name}\n" found "\n${symbols}")
    if(NOT found)
      message(FATAL_ERROR "${elf} has no ${name}")
    endif()
    math(EXPR ${name} "0x${CMAKE_MATCH_1}")
  endforeach()

  execute_process(COMMAND ${readelf} -rW -C ${elf} OUTPUT_VARIABLE relocations RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${readelf} -r ${elf} failed")
  endif()
  string(REGEX REPLACE "[][;]" "_" relocations "${relocations}")
  string(REGEX MATCHALL "[^\n]+" relocation_lines "${relocations}")
  set(errors "")
  foreach(line IN LISTS relocation_lines)
    if(NOT line MATCHES "^([0-9a-f]+) +[0-9a-f]+ +R_386_[A-Z0-9]+ +([0-9a-f]+) +(.*)$")
      continue()
    endif()
    set(target_name "${CMAKE_MATCH_3}")
    math(EXPR offset "0x${CMAKE_MATCH_1}")
    math(EXPR target "0x${CMAKE_MATCH_2}")
    # The entry and ProgramMain run before the release, .startup itself goes with it.
    if(offset LESS __entry_end OR NOT offset LESS __startup_start)
      continue()
    endif()
    if(target LESS __startup_start OR NOT target LESS __startup_end)
      continue()
    endif()
    # Name the function the reference comes from.
    set(from "offset ${offset}")
    foreach(symbol IN LISTS symbol_lines)
      if(symbol MATCHES "^([0-9a-f]+) ([0-9a-f]+) [tTdDrRbB] (.*)$")
        math(EXPR start "0x${CMAKE_MATCH_1}")
        math(EXPR end "0x${CMAKE_MATCH_1} + 0x${CMAKE_MATCH_2}")
        if(NOT offset LESS start AND offset LESS end)
          set(from "${CMAKE_MATCH_3}")
          break()
        endif()
      endif()
    endforeach()
    string(APPEND errors "\n  ${from} refers to ${target_name}")
  endforeach()
  if(errors)
    file(REMOVE ${elf})
    message(FATAL_ERROR "${elf}: resident code refers to start-up code, which is gone once "
      "the program has started another (mark the caller STARTUP_ONLY too, or drop the "
      "mark):${errors}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  if(DEFINED ELF)
    quorvix_check_startup_references(${ELF} ${READELF} ${NM})
    return()
  endif()
  file(SIZE ${EXE} size)
  # MZ header: pages of 512 bytes at 4, header paragraphs at 8, MINALLOC at 0Ah.
  file(READ ${EXE} header LIMIT 12 HEX)
  string(SUBSTRING ${header} 8 4 pages_hex)
  string(SUBSTRING ${header} 16 4 header_hex)
  string(SUBSTRING ${header} 20 4 minalloc_hex)
  foreach(field pages header minalloc)
    string(SUBSTRING ${${field}_hex} 0 2 low)
    string(SUBSTRING ${${field}_hex} 2 2 high)
    math(EXPR ${field} "0x${high}${low}")
  endforeach()
  # PSP + load image + MINALLOC, the block DOS allocates.
  math(EXPR image "(${size} - ${header} * 16 + 15) / 16")
  math(EXPR paragraphs "16 + ${image} + ${minalloc}")
  get_filename_component(name ${EXE} NAME)
  message("${name}: ${size} bytes, ${paragraphs} paragraphs of memory (MINALLOC = MAXALLOC = ${minalloc})")
  return()
endif()

set(QUORVIX_DOS_RUNTIME_DIR ${CMAKE_CURRENT_LIST_DIR}/../platform/dos)
get_filename_component(QUORVIX_DOS_RUNTIME_DIR ${QUORVIX_DOS_RUNTIME_DIR} ABSOLUTE)
set(QUORVIX_DOS_PROGRAM_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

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

# The runtime, compiled once for every DOS program.
file(GLOB QUORVIX_DOS_RUNTIME_SOURCES CONFIGURE_DEPENDS
  ${QUORVIX_DOS_RUNTIME_DIR}/*.cpp ${QUORVIX_DOS_RUNTIME_DIR}/*.S)
add_library(quorvix_dos_runtime OBJECT ${QUORVIX_DOS_RUNTIME_SOURCES})
target_link_libraries(quorvix_dos_runtime PRIVATE quorvix_dos_options)

file(MAKE_DIRECTORY ${QUORVIX_DOS_DIR})

function(quorvix_dos_program target)
  cmake_parse_arguments(PARSE_ARGV 1 DOS "" "OUTPUT;STACK" "SOURCES")
  if(NOT DOS_OUTPUT OR NOT DOS_STACK OR NOT DOS_SOURCES)
    message(FATAL_ERROR "quorvix_dos_program(${target}): OUTPUT, STACK and SOURCES are required")
  endif()
  set(elf ${CMAKE_CURRENT_BINARY_DIR}/${target}.elf)
  set(exe ${QUORVIX_DOS_DIR}/${DOS_OUTPUT})
  set(script ${QUORVIX_DOS_RUNTIME_DIR}/dos_program.ld)

  add_executable(${target} ${DOS_SOURCES} $<TARGET_OBJECTS:quorvix_dos_runtime>)
  target_link_libraries(${target} PRIVATE quorvix_dos_options)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${target}.elf
    SUFFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    LINK_DEPENDS ${script})
  # g++ only drives ld here: no start files, no libraries, our script. The
  # stack size must be known before the script computes the MZ header.
  target_link_options(${target} PRIVATE
    -m16 -nostdlib -nostartfiles -static -no-pie
    LINKER:--defsym=__stack_size=${DOS_STACK}
    LINKER:-T,${script}
    ${QUORVIX_DOS_LINKER_OPTION}
    LINKER:-Map=${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DELF=${elf} -DREADELF=${CMAKE_READELF} -DNM=${CMAKE_NM}
      -P ${QUORVIX_DOS_PROGRAM_SCRIPT}
    COMMAND ${CMAKE_OBJCOPY} -O binary ${elf} ${exe}
    COMMAND ${CMAKE_COMMAND} -DEXE=${exe} -P ${QUORVIX_DOS_PROGRAM_SCRIPT}
    BYPRODUCTS ${exe}
    VERBATIM)
endfunction()
