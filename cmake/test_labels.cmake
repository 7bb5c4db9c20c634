# Which gtest cases need a JDK (label java) or take more than about three seconds (label slow).
# Entries are gtest filter patterns; a test in neither list is in the quick loop, so a new test
# that runs Java or waits for seconds belongs here.
set(QUARNEL_JAVA_TESTS
  ForgeInstall.*
  LaunchEndToEnd.*
  GameStartGuard.*
  RunningGameHold.*
  LaunchWait.*
  HeldInstance.*
  JavaVersionProbe.RunsTheRealJava
  JavaDetection.JavaHomeFirstThenThePathEachByItsResolvedExecutable
  JavaArgsValidation.RealJavaWithoutArgumentsIsOk
  JavaArgsValidation.ARefusedFlagFailsEvenWhenTheRunSucceeds
  JavaArgsValidation.AFlagJavaRejectsEndsWithTheExitError
  JavaArgsValidation.CommentLinesDoNotReachTheRealJava
  JavaCommands.ValidateAndDetectRunJava
)
set(QUARNEL_SLOW_TESTS
  QuarnelInvokeSkins.HeadIsCachedServedOfflineRefreshedAndKeptWhenStale
  PeerConnection.TwoPeersCarry64MiBEachWayInOrder
  UpdaterInstall.AnInstallKilledAtAnyStepLeavesAStartableProgram
  InstanceHolds.AReaderHoldsEveryFileItListsWhileARenameIsAsked
  GameRootChange.AMoveKilledAtAnyPointIsWholeInOneRootAtTheNextStart
)
# Cases on the real Secret Service: left out of the discovery and run only by the CTest entry
# credential_store.secret_service, which gives them a session bus and keyring of their own.
set(QUARNEL_KEYRING_TESTS
  CredentialStore.SecretServiceKeepsItemsInTheKeyring
  OnTheKeyring/*
  CredentialBackendChange.*
)
# Cases run a second time by the CTest entry locks.on_nfs, with flock as an NFS home gives it
# (tests/fakes/nfs_flock.c preloaded): each lock between processes holds there too, or fails
# with its message, and holders of one process keep each other out there as anywhere. The
# NfsRules cases check the rule itself, so they run only there.
set(QUARNEL_NFS_ONLY_TESTS
  NfsRules.*
)
set(QUARNEL_NFS_TESTS
  ${QUARNEL_NFS_ONLY_TESTS}
  FileLocks.*
  AccountsStore.AChangeWaitsForAnotherProcessesHoldOfTheStore
  CredentialStore.AChangeWaitsForAnotherProcessesChangeOfTheFile
  RuntimeInstall.AnInstallOfAnotherProcessIsWaitedFor
  RuntimeInstall.AWaitForAnotherProcessEndsWhenTheJobStopsIt
  JavaCommands.AReinstallSaysItWaitsForAnotherInstallAndTheCancelEndsTheWait
  LauncherCache.AbandonedPacksAreRemovedAndHeldOnesStay
  DownloadOnce.APackIsNeverSweptWhileItDownloads
  Backups.APartialFileGoesAtTheNextListingOrBackupOnlyWhenNoWriterHoldsIt
  Backups.ThisProcessesListingOrBackupLeavesThePartialFileItsOwnRunningBackupWrites
  Playtime.StepsBehind*
  SettingsChange.TheGameRootDoesNotMoveWhile*
  VersionRemove.*
  VanillaInstall.AVersionIsNotRemovedWhileItInstalls
  MrpackImport.AnImportHoldsItsInstanceWhileItsFilesCome
  InstanceHolds.*
  QuarnelInvokeVersionLocks.*
  InstanceLock.*
  QuarnelInvokeInstanceHolds.*
  QuarnelInvokeAccounts.TwoToolsAddingAccountsAtOnceLoseNone
  QuarnelInvokeBuildPresets.TwoToolsSavingPresetsAtOnceLoseNone
)

# Discovers the target's tests three times over disjoint filters, so each group carries its
# label; `environment` goes to every test. Java tests take one lock: a launch refuses to start
# while another test's game runs on the machine.
function(quarnel_discover_labelled_tests target environment)
  list(JOIN QUARNEL_JAVA_TESTS ":" java)
  list(JOIN QUARNEL_SLOW_TESTS ":" slow)
  list(JOIN QUARNEL_KEYRING_TESTS ":" keyring)
  list(JOIN QUARNEL_NFS_ONLY_TESTS ":" nfs_only)
  set(common DISCOVERY_TIMEOUT 60)
  gtest_discover_tests(${target} ${common} TEST_FILTER "${java}"
    PROPERTIES LABELS java ENVIRONMENT "${environment}" RESOURCE_LOCK game_process)
  if(slow)
    gtest_discover_tests(${target} ${common} TEST_FILTER "${slow}-${java}"
      PROPERTIES LABELS slow ENVIRONMENT "${environment}")
  endif()
  gtest_discover_tests(${target} ${common} TEST_FILTER "*-${java}:${slow}:${keyring}:${nfs_only}"
    PROPERTIES ENVIRONMENT "${environment}")
endfunction()
