# Which gtest cases need a JDK (label java) or take more than about three seconds (label slow).
# Entries are gtest filter patterns; a test in neither list is in the quick loop, so a new test
# that runs Java or waits for seconds belongs here.
set(QUARNEL_JAVA_TESTS
  ForgeInstall.*
  LaunchEndToEnd.*
  JavaVersionProbe.RunsTheRealJava
  JavaDetection.JavaHomeFirstThenThePathEvenForTheSameInstallation
  JavaArgsValidation.RealJavaWithoutArgumentsIsOk
  JavaArgsValidation.ARefusedFlagFailsEvenWhenTheRunSucceeds
  JavaArgsValidation.AFlagJavaRejectsEndsWithTheExitError
  JavaCommands.ValidateAndDetectRunJava
)
set(QUARNEL_SLOW_TESTS
  QuarnelInvokeSkins.HeadIsCachedServedOfflineRefreshedAndKeptWhenStale
  InstancesScreen.CreateFabricThenDropAModSwitchItOffBackItUpAndRestoreIt
)

# Discovers the target's tests three times over disjoint filters, so each group carries its
# label; `environment` goes to every test. Java tests take one lock: a launch refuses to start
# while another test's game runs on the machine.
function(quarnel_discover_labelled_tests target environment)
  list(JOIN QUARNEL_JAVA_TESTS ":" java)
  list(JOIN QUARNEL_SLOW_TESTS ":" slow)
  set(common DISCOVERY_TIMEOUT 60)
  gtest_discover_tests(${target} ${common} TEST_FILTER "${java}"
    PROPERTIES LABELS java ENVIRONMENT "${environment}" RESOURCE_LOCK game_process)
  if(slow)
    gtest_discover_tests(${target} ${common} TEST_FILTER "${slow}-${java}"
      PROPERTIES LABELS slow ENVIRONMENT "${environment}")
  endif()
  gtest_discover_tests(${target} ${common} TEST_FILTER "*-${java}:${slow}"
    PROPERTIES ENVIRONMENT "${environment}")
endfunction()

# The window tests: all labelled gui, those of the slow list also slow. One display-using test at
# a time: a real window, a webview and a Java game time out when the other tests load the machine.
# A list cannot pass through the discovery's PROPERTIES, so the second label is set by a file
# that ctest reads after the discovered tests.
function(quarnel_discover_gui_tests target)
  list(JOIN QUARNEL_SLOW_TESTS ":" slow)
  set(common DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS gui RESOURCE_LOCK display RUN_SERIAL TRUE TIMEOUT 180)
  gtest_discover_tests(${target} ${common} TEST_FILTER "${slow}" TEST_LIST ${target}_SLOW)
  gtest_discover_tests(${target} ${common} TEST_FILTER "*-${slow}")
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_slow_labels.cmake)
  file(WRITE ${labels_file}
    "foreach(name IN LISTS ${target}_SLOW)\n"
    "  set_tests_properties(\"\${name}\" PROPERTIES LABELS \"gui;slow\")\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()
