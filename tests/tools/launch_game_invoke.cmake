# Launches a fake game through quarnel-invoke in an isolated home of its own: an installed
# version whose client jar is a small Java program, a Java runtime that hands over to the
# machine's JDK, an offline account and no selected instance (so the game runs in the game
# root). Checks the answer, the exit event and what the game was started with.
#   cmake -DTOOL=... -DHOME_DIR=... -DJAVA=... -DJAVAC=... -DJAR=... -P launch_game_invoke.cmake
file(REMOVE_RECURSE "${HOME_DIR}")
set(data "${HOME_DIR}/data/Quarnel")
set(root "${data}/game")
set(work "${HOME_DIR}/work")

file(WRITE "${work}/src/fakegame/Main.java" [=[package fakegame;
import java.nio.file.*;
public class Main {
  public static void main(String[] args) throws Exception {
    String report = "cwd=" + System.getProperty("user.dir") + "\nargs=" + String.join(" ", args) + "\n";
    Files.writeString(Paths.get("fake-game-report.txt"), report);
    System.out.println("hello from the fake game");
    System.exit(5);
  }
}
]=])
execute_process(COMMAND "${JAVAC}" -d "${work}/classes" "${work}/src/fakegame/Main.java"
  RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "javac failed: ${err}")
endif()
file(MAKE_DIRECTORY "${root}")
execute_process(COMMAND "${JAR}" cf "${root}/fake.jar" -C "${work}/classes" .
  RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "jar failed: ${err}")
endif()

file(WRITE "${root}/versions/fake/fake.json" [=[{"mainClass": "fakegame.Main",
 "arguments": {"jvm": ["-cp", "${classpath}"],
               "game": ["--username", "${auth_player_name}", "--accessToken", "${auth_access_token}"]}}]=])
file(WRITE "${data}/profile.json" [=[{"nickname": "Alex"}]=])

# A version without a Java requirement and an unnumbered id runs on the Java 8 runtime; this
# one is a complete install whose java hands over to the JDK.
set(runtime "${root}/runtimes/jre-legacy-java8")
string(CONFIGURE [=[#!/bin/sh
exec "@JAVA@" "$@"
]=] wrapper @ONLY)
file(WRITE "${work}/java" "${wrapper}")
file(COPY "${work}/java" DESTINATION "${runtime}/bin"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
file(WRITE "${runtime}/lib/jvm.cfg" "-server KNOWN\n")
file(WRITE "${runtime}/.install-complete" "ok")

execute_process(COMMAND "${TOOL}" --wait-event game-process-exited --timeout 300
  launch_game [=[{"versionId": "fake"}]=]
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "\n$" "" out "${out}")
# The tool's own process makes the one launch, so it is the first.
if(NOT status EQUAL 0 OR NOT out STREQUAL [=[{"launch_id":1}]=])
  message(FATAL_ERROR "exit status ${status}, stdout `${out}`\nstderr: ${err}")
endif()
string(FIND "${err}" [=[{"event":"game-process-exited","payload":{"exit_code":5,"launch_id":1}}]=] at)
if(at EQUAL -1)
  message(FATAL_ERROR "no exit event with code 5\nstderr: ${err}")
endif()
file(READ "${root}/fake-game-report.txt" report)
if(NOT report STREQUAL "cwd=${root}\nargs=--username Alex --accessToken offline\n")
  message(FATAL_ERROR "the game was started as: ${report}")
endif()
