# Compiler settings every target shares.
option(TW_TSAN "Build with ThreadSanitizer (excludes TW_SANITIZE)" OFF)
# Floating point must be exact and identical in client and server: no
# contraction into fused multiply-add and never fast-math.
add_library(tw_compile_options INTERFACE)
target_compile_options(tw_compile_options INTERFACE
  -Wall -Wextra
  -ffp-contract=off -fno-fast-math -fno-math-errno -fno-trapping-math
)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports out-of-range memcpy/stores inside inlined std::string and
  # std::vector code at -O2 that cannot happen (the sizes are bounded by the
  # checks around them); these two diagnostics only ever fire inside libstdc++.
  target_compile_options(tw_compile_options INTERFACE -Wno-restrict -Wno-stringop-overflow)
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  # SSE2 scalar math everywhere: no x87 extended precision.
  target_compile_options(tw_compile_options INTERFACE -msse2 -mfpmath=sse)
  # No fused multiply-add instructions whatever instruction set the builder
  # asks for (-march=native, -mfma, a distribution's x86-64-v3 baseline).
  # -ffp-contract=off is not enough: GCC's vectorizer still merges products
  # feeding alternating add/subtract lanes into one fused instruction, which
  # rounds once where the scalar code rounds twice. FMA, FMA4 and AVX-512
  # each bring such instructions; AVX2 and the rest stay available. These
  # come after the builder's own flags, so they win.
  target_compile_options(tw_compile_options INTERFACE -mno-fma -mno-fma4 -mno-avx512f)
endif()

# The reachability build (tools/reachability/check.sh): every function in a
# section of its own and none inlined, so that the programs' link with
# unused-section removal keeps exactly the functions their entry points and
# static initialisers reach; line tables only, to tell which file defines
# each. These come after the build type's flags, so they win.
option(TW_REACHABILITY "Build for the reachability check (no inlining, one section per function)" OFF)
if(TW_REACHABILITY)
  if(TW_SANITIZE OR TW_TSAN)
    message(FATAL_ERROR "TW_REACHABILITY wants a build of its own, without the sanitizers")
  endif()
  target_compile_options(tw_compile_options INTERFACE -O0 -fno-inline -ffunction-sections -g1)
endif()

if(TW_TSAN AND TW_SANITIZE)
  message(FATAL_ERROR "TW_TSAN and TW_SANITIZE exclude each other; turn one off")
endif()
if(TW_TSAN)
  # Data-race detection for the threaded island pool; any report fails the run (exit code 66).
  set(TW_TSAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  target_compile_options(tw_compile_options INTERFACE ${TW_TSAN_FLAGS})
  target_link_options(tw_compile_options INTERFACE ${TW_TSAN_FLAGS})
endif()

if(TW_SANITIZE)
  # Abort on the first report so a test cannot pass over one.
  set(TW_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(tw_compile_options INTERFACE ${TW_SAN_FLAGS})
  target_link_options(tw_compile_options INTERFACE ${TW_SAN_FLAGS})
  # In the area libraries, AddressSanitizer checks each memory access of a
  # function with more than 100 of them through a call into its runtime
  # instead of inline code. The same accesses are checked the same way; what
  # changes is the code the compiler generates and allocates registers for:
  # the long functions of the region, the poses and the level builders
  # compile in about two thirds of the time. Short functions keep the inline
  # checks. The test programs keep them everywhere: their long test bodies
  # loop over the code under test, and at -O0 the calls save little.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(TW_SAN_LIBRARY_FLAGS --param=asan-instrumentation-with-call-threshold=100)
  elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(TW_SAN_LIBRARY_FLAGS "SHELL:-mllvm -asan-instrumentation-with-call-threshold=100")
  endif()
  # The sanitizer build's programs are test programs only: linked at fixed
  # addresses, they start without the million relocations the sanitizers'
  # data brings to a position-independent one (half the page faults at start,
  # a third of the start-up time of the larger test programs). Release
  # programs stay position-independent.
  target_link_options(tw_compile_options INTERFACE -no-pie)
endif()

# LLVM's linker (Debian's lld) where present: the same programs, linked in
# about half the time of the GNU linker.
option(TW_USE_LLD "Link with lld when it is installed" ON)
find_program(TW_LLD ld.lld)
if(TW_USE_LLD AND TW_LLD AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_link_options(tw_compile_options INTERFACE -fuse-ld=lld)
endif()
