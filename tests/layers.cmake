# Checks that each layer of the program includes only its own headers and
# those of the layers below it:
#   core <- widgets <- dialogs, view <- window <- app
# (dialogs and view never include each other). Every quoted #include under the
# source root is looked up among the layers' folders; one that crosses the rule,
# or names no header there, fails the run with its file and line.
# Usage: cmake -DROOT=<src folder> -P layers.cmake
cmake_minimum_required(VERSION 3.25)
if(ROOT)
    get_filename_component(ROOT "${ROOT}" ABSOLUTE)
endif()
if(NOT IS_DIRECTORY "${ROOT}")
    message(FATAL_ERROR "usage: cmake -DROOT=<src folder> -P layers.cmake")
endif()

set(layers core widgets dialogs view window app)
set(allowed_core core)
set(allowed_widgets widgets core)
set(allowed_dialogs dialogs widgets core)
set(allowed_view view widgets core)
set(allowed_window window dialogs view widgets core)
set(allowed_app app window dialogs view widgets core)

# Which layer holds each header name.
foreach(layer IN LISTS layers)
    file(GLOB headers RELATIVE "${ROOT}/${layer}" "${ROOT}/${layer}/*.h")
    foreach(header IN LISTS headers)
        set(owner_${header} ${layer})
    endforeach()
endforeach()

set(faults 0)
foreach(layer IN LISTS layers)
    file(GLOB sources "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.cpp")
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" lines)
        set(number 0)
        foreach(line IN LISTS lines)
            math(EXPR number "${number} + 1")
            if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
                continue()
            endif()
            set(included "${CMAKE_MATCH_1}")
            get_filename_component(name "${included}" NAME)
            file(RELATIVE_PATH shown "${ROOT}" "${source}")
            if(NOT DEFINED owner_${name} OR NOT included STREQUAL name)
                message("${shown}:${number}: \"${included}\" is no header of a layer's own folder")
                math(EXPR faults "${faults} + 1")
            elseif(NOT "${owner_${name}}" IN_LIST allowed_${layer})
                message("${shown}:${number}: ${layer} includes \"${included}\" of ${owner_${name}}, which it may not")
                math(EXPR faults "${faults} + 1")
            endif()
        endforeach()
    endforeach()
endforeach()

if(faults GREATER 0)
    message(FATAL_ERROR "${faults} include(s) cross the layers")
endif()
message("Every include keeps to the layers.")
