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
  PeerConnection.TwoPeersCarry64MiBEachWayInOrder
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
