# Writes the page beside the built program: its own files copied, index.html
# with the version that names this build's files (so a browser may keep them
# for good), the program's size (for the loading progress) and the style
# inline (one round trip less before the first paint), and a gzip
# and a brotli copy of every text and program file, for servers that send
# them as they are.
#   cmake -DSOURCE=<page sources> -DPAGE=<page folder> [-DGZIP=..] [-DBROTLI=..] -P page_files.cmake
file(GLOB sources ${SOURCE}/*)
set(digest "")
foreach(f ${sources} ${PAGE}/orvae.js ${PAGE}/orvae.wasm)
  file(SHA256 ${f} one)
  string(APPEND digest ${one})
endforeach()
string(SHA256 digest "${digest}")
string(SUBSTRING ${digest} 0 12 ORVAE_PAGE_VERSION)
file(SIZE ${PAGE}/orvae.wasm ORVAE_WASM_BYTES)
file(READ ${SOURCE}/orvae.css ORVAE_PAGE_CSS)

foreach(f ${sources})
  get_filename_component(name ${f} NAME)
  if(name STREQUAL "index.html")
    configure_file(${f} ${PAGE}/${name} @ONLY)
  elseif(name STREQUAL "orvae.css")
    continue()  # inside index.html
  else()
    configure_file(${f} ${PAGE}/${name} COPYONLY)
  endif()
endforeach()

foreach(name index.html orvae_page.js orvae.js orvae.wasm)
  if(GZIP)
    execute_process(COMMAND ${GZIP} -9 -n -k -f ${PAGE}/${name} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "gzip could not compress ${name}")
    endif()
  endif()
  if(BROTLI)
    execute_process(COMMAND ${BROTLI} -q 11 -f -k ${PAGE}/${name} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "brotli could not compress ${name}")
    endif()
  endif()
endforeach()
