# Imports from another launcher's folder through quarnel-invoke in an isolated home of its own:
# lists the instances of a Prism Launcher root, imports one (events start, copy, layout, done;
# get_profiles shows it with its mods merged), then imports one holding a dangling link (events
# start, copy, error; no instance left behind).
#   cmake -DTOOL=... -DHOME_DIR=... -P external_import_invoke.cmake
file(REMOVE_RECURSE "${HOME_DIR}")
set(prism "${HOME_DIR}/prism")
file(WRITE "${prism}/prismlauncher.cfg" "[General]\nInstanceDir=instances\n")
file(WRITE "${prism}/icons/steve.png" "PNG")
set(pack "${prism}/instances/pack")
file(WRITE "${pack}/instance.cfg" "[General]\niconKey=steve\nname=Fixture Pack\n")
file(WRITE "${pack}/mmc-pack.json" [=[{"components": [
  {"uid": "net.minecraft", "version": "1.20.1"},
  {"uid": "net.fabricmc.fabric-loader", "version": "0.15.11"}]}]=])
file(WRITE "${pack}/.minecraft/mods/sodium.jar" "jar")
set(broken "${prism}/instances/broken")
file(WRITE "${broken}/instance.cfg" "name=Broken\n")
file(CREATE_LINK "${broken}/nowhere" "${broken}/dangling" SYMBOLIC)

function(invoke out_status out_stdout out_stderr)
  execute_process(COMMAND "${TOOL}" ${ARGN} WORKING_DIRECTORY "${HOME_DIR}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "\n$" "" out "${out}")
  set(${out_status} "${status}" PARENT_SCOPE)
  set(${out_stdout} "${out}" PARENT_SCOPE)
  set(${out_stderr} "${err}" PARENT_SCOPE)
endfunction()

function(expect_phases err)
  string(REGEX MATCHALL "\"event\":\"external-import-progress\",\"payload\":{\"phase\":\"[a-z]+\""
    lines "${err}")
  set(phases "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ".*\"phase\":\"([a-z]+)\"" "\\1" phase "${line}")
    list(APPEND phases "${phase}")
  endforeach()
  if(NOT phases STREQUAL "${ARGN}")
    message(FATAL_ERROR "events `${phases}`, expected `${ARGN}`\nstderr: ${err}")
  endif()
endfunction()

invoke(status out err list_importable_instances
  "{\"launcherType\": \"auto\", \"basePath\": \"${prism}\"}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "list failed (${status}): ${out}\n${err}")
endif()
string(JSON count LENGTH "${out}")
if(NOT count EQUAL 2)
  message(FATAL_ERROR "listed ${count} instances: ${out}")
endif()
# Sorted by display name: "Broken", then "Fixture Pack".
string(JSON item GET "${out}" 1)
string(JSON name GET "${item}" display_name)
string(JSON kind GET "${item}" launcher_type)
string(JSON path GET "${item}" path)
string(JSON icon GET "${item}" icon_path)
string(JSON uri GET "${item}" icon_data_uri)
if(NOT name STREQUAL "Fixture Pack" OR NOT kind STREQUAL "prism_launcher" OR
   NOT path STREQUAL "${pack}" OR NOT icon STREQUAL "${prism}/icons/steve.png" OR
   NOT uri STREQUAL "data:image/png;base64,UE5H")
  message(FATAL_ERROR "listed: ${item}")
endif()

invoke(status out err import_selected_external_instance
  "{\"launcherType\": \"${kind}\", \"basePath\": \"${prism}\", \"instancePath\": \"${path}\",
    \"displayName\": \"${name}\", \"loader\": \"fabric\", \"gameVersion\": \"1.20.1\",
    \"iconPath\": \"${icon}\"}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "import failed (${status}): ${out}\n${err}")
endif()
expect_phases("${err}" start copy layout done)

invoke(status out err get_profiles)
string(JSON count LENGTH "${out}")
string(JSON mods GET "${out}" 0 mods_count)
string(JSON name GET "${out}" 0 name)
string(JSON version GET "${out}" 0 loader_version)
if(NOT count EQUAL 1 OR NOT mods EQUAL 1 OR NOT name STREQUAL "Fixture Pack" OR
   NOT version STREQUAL "0.15.11")
  message(FATAL_ERROR "profiles after the import: ${out}")
endif()

invoke(status out err import_selected_external_instance
  "{\"launcherType\": \"prism_launcher\", \"instancePath\": \"${broken}\"}")
if(NOT status EQUAL 1 OR NOT out MATCHES "^Не удалось скопировать ${broken}/dangling → ")
  message(FATAL_ERROR "import of a dangling link answered (${status}): ${out}")
endif()
expect_phases("${err}" start copy error)
invoke(status out err get_profiles)
string(JSON count LENGTH "${out}")
if(NOT count EQUAL 1)
  message(FATAL_ERROR "the failed import left an instance: ${out}")
endif()
