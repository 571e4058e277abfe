// The modal windows that work on the main database: run modally when it opens, and when it cannot be
// opened they show nothing and say so once, as a warning.
#include "capture/ui/answer_sheet_window.h"
#include "capture/ui/file_exchange_window.h"
#include "registry/ui/lookup_window.h"
#include "support/window_fixture.h"

#include <QDialog>
#include <QFile>
#include <functional>

namespace velor::testing {
namespace {

// A window under test: built on the services, and its run() and isReady() reached without knowing its type.
struct Opened {
    std::unique_ptr<QDialog> window;
    std::function<int()> run;
    std::function<bool()> ready;
};

template <typename W, typename... Args> Opened open(const widgetkit::Services& services, Args... args)
{
    auto window = std::make_unique<W>(services, args...);
    W* w = window.get();
    return {std::move(window), [w] { return w->run(); }, [w] { return w->isReady(); }};
}

TEST(MainDatabaseWindows, RunModallyAndNotAtAllWithoutTheMainDatabase)
{
    const struct {
        const char* objectName;
        std::function<Opened(const widgetkit::Services&)> make;
    } cases[] = {
        {"Frmpas2", [](const auto& s) { return open<capture::AnswerSheetWindow>(s, QStringLiteral(":کد")); }},
        {"FrmFaile", [](const auto& s) { return open<capture::FileExchangeWindow>(s); }},
        {"FrmCode", [](const auto& s) { return open<registry::LookupWindow>(s); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.objectName);
        WindowFixture f;
        widgetkit::Services services = f.services();
        QStringList ran;
        services.runModal = [&ran](QDialog& dialog) {
            ran << dialog.objectName();
            return int(QDialog::Accepted);
        };
        {
            Opened window = c.make(services);
            EXPECT_TRUE(window.ready());
            EXPECT_EQ(window.run(), QDialog::Accepted);
            EXPECT_EQ(ran, QStringList{c.objectName});
            EXPECT_TRUE(f.messages.messages.isEmpty());
        }

        f.main.reset();
        ASSERT_TRUE(QFile::remove(f.folder.file(DbFile::Main)));
        Opened orphan = c.make(services);
        EXPECT_FALSE(orphan.ready());
        EXPECT_EQ(orphan.run(), QDialog::Rejected);
        EXPECT_EQ(ran.size(), 1);
        ASSERT_EQ(f.messages.messages.size(), 1);
        EXPECT_EQ(f.messages.messages.first().icon, MessageIcon::Warning);
    }
}

} // namespace
} // namespace velor::testing
