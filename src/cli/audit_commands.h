#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace velor::cli {

// `audit verify`: checks the chain of the trail where the examinees are; exits 0 when every entry
// fits (printing how many and the newest hash, to keep elsewhere), 1 naming the first that does not.
// `audit show [CODE] [--since DATE] [--csv FILE]`: the history, oldest first, printed or written as
// CSV; DATE as the program shows it (1403/09/24) or as 2024-12-14. Exit 2 on a usage mistake.
int auditCommand(const QStringList& args, const QString& folder, const std::function<void(const QString&)>& out,
                 const std::function<void(const QString&)>& err);

} // namespace velor::cli
