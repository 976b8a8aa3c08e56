# The icons, drawn at build time by our own tool from the title picture's art: PNG files for the
# desktop's icon theme, and the window's icon as a C++ source for the window program.
set(KOTIR_ICON_SIZES 16 22 24 32 48 64 128 256)
set(KOTIR_WINDOW_ICON_SIZE 64)
set(KOTIR_ICON_DIR ${CMAKE_BINARY_DIR}/generated/icons)
set(KOTIR_ICON_FILES)
foreach(size ${KOTIR_ICON_SIZES})
  list(APPEND KOTIR_ICON_FILES ${KOTIR_ICON_DIR}/icon-${size}.png)
endforeach()
set(KOTIR_WINDOW_ICON_CPP ${KOTIR_ICON_DIR}/window_icon.cpp)

if(WIN32)
  # Drawn on the build machine, by the native build's tool (cmake/web_host_tools.cmake).
else()
  add_executable(make_icons tools/make_icons.cpp)
  target_link_libraries(make_icons PRIVATE kotir_image PNG::PNG)
  set(KOTIR_MAKE_ICONS make_icons)
endif()
add_custom_command(
  OUTPUT ${KOTIR_ICON_FILES} ${KOTIR_WINDOW_ICON_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KOTIR_ICON_DIR}
  COMMAND ${KOTIR_MAKE_ICONS} ${KOTIR_ICON_DIR} ${KOTIR_WINDOW_ICON_SIZE} ${KOTIR_ICON_SIZES}
  DEPENDS ${KOTIR_MAKE_ICONS}
  COMMENT "Drawing the icons")
add_custom_target(icons ALL DEPENDS ${KOTIR_ICON_FILES})
if(WIN32)
  add_dependencies(icons kotir_host_tools)
endif()
if(TARGET kotir_sdl)
  target_sources(kotir_sdl PRIVATE ${KOTIR_WINDOW_ICON_CPP})
  # One target draws them: two that both hold the rule may run it at once under make -j, and
  # one of them then compiles a half-written source.
  add_dependencies(kotir_sdl icons)
endif()
