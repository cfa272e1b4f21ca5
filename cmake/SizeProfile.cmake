# How the shipped ZarvoFRE.exe is built for size: each part's optimisation level, the link-time
# optimisation and what the link drops. Release builds of Windows only; the top-level
# CMakeLists.txt includes it once every target of the program exists.

# The 32-bit Release exe with the sample product may not grow past this many bytes (the test
# setup_size_budget). The target is 330 KB (337,920 bytes); the budget only ever goes down.
set(ZARVO_WIN32_SETUP_BUDGET 409600)

# The shipped program is a download and most of its code runs once per run: built for size.
set(zarvo_size_targets zarvo_platform zarvo_install zarvo_toolkit zarvo_controls zarvo_ui
  zarvo_startup zarvo_dll_search ZarvoFRE)
# The payload core runs over every byte and name of the payload (inflation, the name index):
# full speed.
set(zarvo_speed_targets zarvo_text zarvo_payload)

set(zarvo_code_flags
  # A section per function and per object, so that the link can drop each one nothing uses.
  -ffunction-sections -fdata-sections
  # The exe is optimised as one whole at the link, each function at the level it was compiled
  # with: our code comes out a fifth smaller.
  -flto
  # The objects also carry ordinary code, which every other program (the tests) links: the 32-bit
  # linker takes one function defined by an ordinary and a whole-program object for two.
  -ffat-lto-objects)
foreach(target ${zarvo_size_targets})
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-Os ${zarvo_code_flags}>)
endforeach()
foreach(target ${zarvo_speed_targets})
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O2 ${zarvo_code_flags}>)
endforeach()

# The painting keeps full speed: it runs for every control on every paint.
set_source_files_properties(${CMAKE_SOURCE_DIR}/toolkit/Graphics.cpp TARGET_DIRECTORY zarvo_toolkit
  PROPERTIES COMPILE_OPTIONS $<$<CONFIG:Release>:-O2>)
# What the payload core does once per line or per file, next to that file's writing, is built for
# size too.
foreach(source DateTime.cpp Manifest.cpp ManifestChecker.cpp NameComparer.cpp Selection.cpp)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/payload/${source} TARGET_DIRECTORY zarvo_payload
    PROPERTIES COMPILE_OPTIONS $<$<CONFIG:Release>:-Os>)
endforeach()

# Every program but the setup links the ordinary code of those objects (see -ffat-lto-objects).
target_link_options(zarvo_options INTERFACE
  $<$<AND:$<CONFIG:Release>,$<NOT:$<STREQUAL:$<TARGET_PROPERTY:NAME>,ZarvoFRE>>>:-fno-use-linker-plugin>)

target_link_options(ZarvoFRE PRIVATE $<$<CONFIG:Release>:
  # No symbols: the runtime libraries' debug sections (more than half of the unstripped file) name
  # the folders their packages were built in.
  -s
  # Drops every section nothing reachable refers to: with -ffunction-sections, every unused function.
  -Wl,--gc-sections
  # One partition: GCC 12 stops with an internal error when it splits this program.
  -flto-partition=one
  # The level of the whole-program passes at the link (inlining across files, cloning).
  -Os>)
