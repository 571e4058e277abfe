// Every window opens centred on its parent and fits the smallest screen the program is made for,
// with its frame on the screen and every control named and described for a screen reader.
#include "backup/ui/backup_window.h"
#include "capture/ui/answer_sheet_window.h"
#include "capture/ui/file_exchange_window.h"
#include "capture/ui/test_window.h"
#include "profile/ui/profile_window.h"
#include "registry/ui/lookup_window.h"
#include "report/ui/report_preview.h"
#include "scoring/ui/scoring_window.h"
#include "shell/ui/about_window.h"
#include "shell/ui/exit_window.h"
#include "shell/ui/main_window.h"
#include "support/spoken_controls.h"
#include "support/window_fixture.h"
#include "update/ui/progress_window.h"
#include "update/ui/update_window.h"
#include "widgetkit/accessible_widgets.h"
#include "widgetkit/window_frame.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <functional>
#include <memory>

namespace velor::testing {
namespace {

using widgetkit::frameOf;
using widgetkit::kSmallestScreenArea;

TEST(WindowPlace, CentredOnTheParentShrunkToTheAreaAndKeptInsideIt)
{
    const QRect area(0, 0, 1366, 728);
    const struct {
        const char* what;
        QSize frame;
        QSize minimum;
        QRect parent;
        QRect expected;
    } cases[] = {
        {"centred on its parent", {400, 300}, {100, 100}, {100, 100, 600, 400}, {200, 150, 400, 300}},
        {"centred on the area without a parent", {400, 300}, {100, 100}, {}, {483, 214, 400, 300}},
        {"a parent near the corner: pushed back inside",
         {400, 300},
         {100, 100},
         {1200, 600, 166, 128},
         {966, 428, 400, 300}},
        {"a parent half off screen: still inside", {400, 300}, {100, 100}, {-300, -200, 400, 300}, {0, 0, 400, 300}},
        {"taller than the area: shrunk to it", {760, 800}, {700, 200}, {300, 100, 732, 556}, {286, 0, 760, 728}},
        {"cannot shrink enough: the title bar stays on screen", {760, 800}, {700, 760}, {}, {303, 0, 760, 760}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(widgetkit::windowPlace(c.frame, c.minimum, c.parent, area), c.expected) << c.what;
    // An area that does not start at the screen's corner (a taskbar at the top or the left).
    EXPECT_EQ(widgetkit::windowPlace({400, 300}, {100, 100}, {}, QRect(40, 30, 800, 600)), QRect(240, 180, 400, 300));
}

struct WindowCase {
    const char* name;
    std::function<std::unique_ptr<QWidget>(const widgetkit::Services&, QWidget* parent)> make;
};

template <typename W, typename... Args> std::unique_ptr<QWidget> make(Args&&... args)
{
    return std::make_unique<W>(std::forward<Args>(args)...);
}

const std::vector<WindowCase>& everyWindow()
{
    using S = const widgetkit::Services&;
    static const std::vector<WindowCase> windows = {
        {"Frm1", [](S s, QWidget*) { return make<shell::MainWindow>(s); }},
        {"FrmCode", [](S s, QWidget* p) { return make<registry::LookupWindow>(s, p); }},
        {"FrmTest", [](S s, QWidget* p) { return make<capture::TestWindow>(s, "007", ":کد", p); }},
        {"Frmpas2", [](S s, QWidget* p) { return make<capture::AnswerSheetWindow>(s, ":کد", p); }},
        {"FrmFaile", [](S s, QWidget* p) { return make<capture::FileExchangeWindow>(s, p); }},
        {"FrmkLID",
         [](S s, QWidget* p) {
             return make<scoring::ScoringWindow>(
                 s, [] { return report::ClinicDetails(); }, p);
         }},
        {"Frmp",
         [](S s, QWidget* p) {
             return make<profile::ProfileWindow>(
                 s, [] { return report::ClinicDetails(); }, p);
         }},
        {"DR2", [](S s, QWidget* p) { return make<report::ReportPreviewWindow>(s, report::ReportRecord(), p); }},
        {"Frmbackup", [](S s, QWidget* p) { return make<backup::BackupWindow>(s, p); }},
        {"FrmUpdate", [](S s, QWidget* p) { return make<update::UpdateWindow>(s, p); }},
        {"Progress", [](S s, QWidget* p) { return make<update::ProgressWindow>(s, p); }},
        {"FrmAbout", [](S, QWidget* p) { return make<shell::AboutWindow>(p); }},
        {"exitpro", [](S, QWidget* p) { return make<shell::ExitWindow>(p); }},
    };
    return windows;
}

QPoint centreOf(const QRect& r)
{
    return QPoint(r.left() + r.width() / 2, r.top() + r.height() / 2);
}

TEST(WindowFrame, EveryWindowFitsTheSmallestScreenCentredOnItsParent)
{
    WindowFixture f;
    f.addExaminee({"007", "مريم", "رضايي", "A"});
    const QRect area(QPoint(0, 0), kSmallestScreenArea);
    // The main window's size, in the middle of the area.
    QWidget parent;
    parent.setGeometry(QRect(QPoint(0, 0), QSize(732, 556)).translated(centreOf(area) - QPoint(366, 278)));
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

    for (const WindowCase& c : everyWindow()) {
        SCOPED_TRACE(c.name);
        const bool top = QLatin1String(c.name) == QLatin1String("Frm1");
        std::unique_ptr<QWidget> window = c.make(f.services(), top ? nullptr : &parent);
        // The shared start: name, right to left, and a window of its own.
        EXPECT_EQ(window->objectName(), QLatin1String(c.name));
        EXPECT_EQ(window->layoutDirection(), Qt::RightToLeft);
        EXPECT_TRUE(window->isWindow());

        // Drop-downs show their Persian choice at the right, away from the arrow, as text boxes do.
        for (const QComboBox* combo : window->findChildren<QComboBox*>()) {
            const Qt::Alignment right = Qt::AlignRight | Qt::AlignAbsolute;
            if (combo->isEditable()) {
                EXPECT_EQ(combo->lineEdit()->alignment() & right, right) << combo->objectName().toStdString();
                continue;
            }
            for (int i = 0; i < combo->count(); ++i)
                EXPECT_EQ(Qt::Alignment(combo->itemData(i, Qt::TextAlignmentRole).toInt()) & right, right)
                    << combo->objectName().toStdString() << " " << combo->itemText(i).toStdString();
        }

        widgetkit::placeWindow(*window, area);
        const QRect frame = frameOf(*window);
        EXPECT_TRUE(area.contains(frame)) << frame.width() << "x" << frame.height();
        // Not made smaller than its layout allows: nothing is cut off.
        EXPECT_GE(window->width(), window->minimumSizeHint().width());
        EXPECT_GE(window->height(), window->minimumSizeHint().height());
        const QPoint expected = top ? centreOf(area) : centreOf(frameOf(parent));
        EXPECT_LE((centreOf(frame) - expected).manhattanLength(), 2)
            << centreOf(frame).x() << "," << centreOf(frame).y();
    }
}

TEST(WindowFrame, AShownWindowOpensCentredOnItsParentInsideTheScreen)
{
    WindowFixture f;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget parent;
    const auto inTheCorner = [&] {
        // Centred on this parent, any window would run off the screen's lower right corner.
        parent.setGeometry(screen.right() - 60, screen.bottom() - 60, 100, 100);
    };
    inTheCorner();
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    for (const char* name : {"FrmCode", "Frmbackup", "Frmp"}) {
        SCOPED_TRACE(name);
        auto it = std::find_if(everyWindow().begin(), everyWindow().end(),
                               [&](const WindowCase& c) { return QLatin1String(c.name) == QLatin1String(name); });
        std::unique_ptr<QWidget> window = it->make(f.services(), &parent);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QRect frame = frameOf(*window);
        EXPECT_TRUE(screen.contains(frame));
        // Against the edges, as far as the title bar's height was guessed before the window was framed.
        EXPECT_LE(screen.right() - frame.right(), 2);
        EXPECT_LE(screen.bottom() - frame.bottom(), widgetkit::kTitleBarAllowance);
        if (QLatin1String(name) == QLatin1String("Frmbackup")) {
            // Its help makes it taller; it moves up instead of running past the screen's bottom.
            const int height = window->height();
            window->findChild<QPushButton*>(QStringLiteral("Command3"))->click();
            EXPECT_GT(window->height(), height + 100);
            EXPECT_TRUE(screen.contains(frameOf(*window)));
        }
        window->hide();
        // Shown again over a parent moved to the middle: centred on it.
        parent.move(screen.center() - QPoint(50, 50));
        window->show();
        frame = frameOf(*window);
        EXPECT_TRUE(screen.contains(frame));
        EXPECT_LE((centreOf(frame) - centreOf(frameOf(parent))).manhattanLength(), 2);
        window->hide();
        inTheCorner();
    }
}

// Every window opens with its whole frame, title bar included, on the screen, also the ones as tall
// as the screen, whose client area placed at the frame's corner would push the title bar above it.
// The offscreen platform draws a frame of 2 pixels on every side, a window manager a real title bar.
TEST(WindowFrame, EveryFrameOpensOnTheScreenTitleBarIncluded)
{
    WindowFixture f;
    f.addExaminee({"007", "مريم", "رضايي", "A"});
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget parent;
    parent.setGeometry(screen.center().x() - 50, screen.top() + 40, 100, 100);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    for (const WindowCase& c : everyWindow()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> window = c.make(f.services(), &parent);
        if (window->windowFlags() & Qt::FramelessWindowHint)
            continue;
        for (int shown = 0; shown < 2; ++shown) {
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
            ASSERT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry() != window->geometry(); }, 1000));
            const QRect frame = window->frameGeometry();
            // A window larger than the screen keeps its title bar's corner on it.
            EXPECT_GE(frame.top(), screen.top());
            EXPECT_GE(frame.left(), screen.left());
            if (frame.width() <= screen.width() && frame.height() <= screen.height()) {
                EXPECT_TRUE(screen.contains(frame)) << "shown " << shown + 1 << " times: " << frame.x() << ","
                                                    << frame.y() << " " << frame.width() << "x" << frame.height();
            }
            window->hide();
        }
    }
}

void click(QWidget& window, const char* name)
{
    if (auto* button = childOf<QAbstractButton>(&window, QLatin1String(name)))
        button->click();
}

// What opens, one at a time, the pages and panels a window keeps hidden at first, as its user
// would, each by the object name of the panel or window it shows. A modal window one of them opens
// is walked as it opens.
using PageOpener = std::function<void(QWidget& window, WindowFixture& f)>;
std::vector<std::pair<const char*, PageOpener>> hiddenPages(const QString& window)
{
    const auto clicking = [](const char* name) { return [name](QWidget& w, WindowFixture&) { click(w, name); }; };
    if (window == u"Frm1") {
        std::vector<std::pair<const char*, PageOpener>> pages = {
            {"Frame10",
             [](QWidget& w, WindowFixture&) {
                 QString error;
                 ASSERT_TRUE(static_cast<shell::MainWindow&>(w).load(&error, false)) << error.toStdString();
                 click(w, "Command1");
             }},
            {"Frame8", clicking("Command9")},
        };
        // Each settings panel, from the settings menu.
        const std::pair<const char*, const char*> settings[] = {{"Frame6", "Command68"},
                                                                {"Frame9", "Command67"},
                                                                {"Frame1", "Command66"},
                                                                {"FrameAutoBackup", "CmdAutoBackup"},
                                                                {"FrameTestLock", "CmdTestLock"}};
        for (const auto& [panel, button] : settings) {
            pages.emplace_back(panel, [button](QWidget& w, WindowFixture&) {
                click(w, "Command9");
                click(w, button);
            });
        }
        // The windows the menu opens over the main window.
        const std::pair<const char*, const char*> windows[] = {
            {"FrmCode", "Command4"}, {"FrmReports", "cmdReports"}, {"Frmpas2", "Command11"}, {"FrmFaile", "Command5"}};
        for (const auto& [shown, button] : windows)
            pages.emplace_back(shown, clicking(button));
        pages.emplace_back("FrmTest", [](QWidget& w, WindowFixture& f) {
            f.dialogs.texts.enqueue(QStringLiteral("007"));
            click(w, "Command2");
        });
        return pages;
    }
    if (window == u"FrmCode") {
        return {{"FrmHistory", [](QWidget& w, WindowFixture&) {
                     childOf<QLineEdit>(&w, QStringLiteral("Text3"))->setText(QStringLiteral("007"));
                     click(w, "cmdHistory");
                 }}};
    }
    if (window == u"FrmTest")
        return {{"Frame2", clicking("Command1")}};
    if (window == u"Frmpas2") {
        return {{"Frame12", clicking("Command4")},
                {"Frame5", [](QWidget& w, WindowFixture&) {
                     click(w, "Command5");
                     childOf<QLineEdit>(&w, QStringLiteral("Text4"))->setText(QStringLiteral("007"));
                     click(w, "Command3");
                 }}};
    }
    if (window == u"FrmFaile") {
        return {{"Frame2", [](QWidget& w, WindowFixture& f) {
                     f.dialogs.texts.enqueue(QStringLiteral("007"));
                     click(w, "Print_Btn");
                 }}};
    }
    if (window == u"FrmkLID")
        return {{"TextHelp", clicking("CmdHelp")}};
    if (window == u"Frmp")
        return {{"FramTaf", clicking("CmdTaf")}, {"FrmCompare", clicking("CmdCompare")}};
    if (window == u"Frmbackup")
        return {{"Frame1", clicking("Command3")}};
    return {};
}

// A screen reader names and describes every control of every window, whatever page or panel is
// open and whatever window it opens, also a drop-down once a value is chosen in it.
TEST(Accessibility, EveryControlOfEveryWindowHasANameAndADescription)
{
    WindowFixture f;
    f.addExaminee({"007", "مريم", "رضايي", "A"});
    QStringList problems;
    QStringList walked;
    const auto walk = [&](QWidget& window, const QString& path) {
        for (QComboBox* combo : window.findChildren<QComboBox*>()) {
            if (combo->count() > 0)
                combo->setCurrentIndex(combo->count() - 1);
            // Opened by a screen reader as by a click; a list that drops clicks is told as read-only.
            QAccessibleInterface* list = QAccessible::queryAccessibleInterface(combo);
            const bool showOnly = combo->property(widgetkit::AccessibleComboBox::kShowOnly).toBool();
            EXPECT_EQ(bool(list->state().readOnly), showOnly) << combo->objectName().toStdString();
            EXPECT_EQ(list->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()),
                      !showOnly)
                << combo->objectName().toStdString();
        }
        collectUnspoken(QAccessible::queryAccessibleInterface(&window), path, problems);
        walked << path;
    };
    // Every window opened over another is walked too, as it opens.
    widgetkit::Services services = f.services();
    services.runModal = [&](QDialog& dialog) {
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        walk(dialog, dialog.objectName());
        return int(QDialog::Rejected);
    };
    QWidget parent;
    parent.show();
    for (const WindowCase& c : everyWindow()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> window = c.make(services, &parent);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        walk(*window, QLatin1String(c.name));
        for (const auto& [page, open] : hiddenPages(QLatin1String(c.name))) {
            SCOPED_TRACE(page);
            open(*window, f);
            const QString path = QLatin1String(c.name) + u'/' + QLatin1String(page);
            QWidget* shown = window->findChild<QWidget*>(QLatin1String(page));
            if (shown && shown->isWindow() && shown->isVisible())
                walk(*shown, path); // a window beside this one (the comparison)
            else
                EXPECT_TRUE((shown && shown->isVisible()) || walked.contains(QLatin1String(page)));
            walk(*window, path);
        }
        window->hide();
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

} // namespace
} // namespace velor::testing
