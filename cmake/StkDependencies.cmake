# Finds the libraries Stavik builds on and exposes each as a target.
# Debian's wxWidgets package gives variables, not targets: wrap wx base and the wx window
# libraries in two INTERFACE targets of our own so that each layer links only what it may use.

find_package(GDAL CONFIG REQUIRED)
find_package(Eigen3 3.3 REQUIRED NO_MODULE)
find_package(Threads REQUIRED)
# The release-update check: transfers over https, and the installer's signature.
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)

function(stk_wx_target name)
  set(components ${ARGN})
  find_package(wxWidgets 3.2 REQUIRED COMPONENTS ${components})
  add_library(${name} INTERFACE)
  target_include_directories(${name} SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(${name} INTERFACE ${wxWidgets_DEFINITIONS})
  separate_arguments(wx_flags UNIX_COMMAND "${wxWidgets_CXX_FLAGS}")
  target_compile_options(${name} INTERFACE ${wx_flags})
  target_link_libraries(${name} INTERFACE ${wxWidgets_LIBRARIES})
endfunction()

# wx base: strings, files, logging, configuration, threads. The core library uses nothing else.
stk_wx_target(stk_wxbase base)

if(STK_BUILD_GUI)
  stk_wx_target(stk_wxgui core base xml html richtext)
endif()
