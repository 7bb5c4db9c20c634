#pragma once
// The log viewer's two commands: the text of "launcher.log" in the working folder, when some
// outside tool has put one there. The program itself never writes it.
#include <string>

namespace commands::launcher_logs {

// The file's text, or "Логи пусты" when it is missing, unreadable or not UTF-8.
std::string get_launcher_logs();
// The same, with the fallback "Логи пусты или файл не найден".
std::string get_launcher_logs_file();

}  // namespace commands::launcher_logs
