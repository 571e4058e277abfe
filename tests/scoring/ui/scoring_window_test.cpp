// The scoring window driven as a real widget on real program folders: the button chain,
// the selection prompt, quick scoring against the command line, demographic corrections and the
// score sheet printout.

#include "content/inventory_content.h"
#include "report/ui/report_preview.h"
#include "scoring/ui/scoring_window.h"
#include "support/pdf_tools.h"
#include "support/shell_fixture.h"
#include "support/window_fixture.h"
#include "widgetkit/fonts.h"
#include "widgetkit/skin.h"

#include <QAccessible>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace velor::testing {
namespace {

using scoring::ScoringWindow;

// The order is the order in which the buttons become enabled, and the tests index into it. Entries
// 0 to 9 are the scoring steps and entry 10 opens the profile, which is why several loops stop at
// 10.
const char* const kChain[] = {"CmdKey", "CmdCheck", "CmdBRA",  "CmdBRX", "CmdBR12X",  "CmdBRad",
                              "CmdBRi", "CmdBRdc",  "CmdBRdd", "Cmdn",   "CmdProfile"};

// Yes to every third item, no to the others; `unanswered` items from item 1 on are left empty.
std::array<QString, 175> protocol(int unanswered = 0)
{
    std::array<QString, 175> answers;
    // i counts from 0, so items 1, 4, 7 and so on are the yes answers. protocol(3) leaves items 1
    // to 3 empty, which replaces the yes of item 1.
    for (int i = 0; i < 175; ++i)
        answers[size_t(i)] = i < unanswered ? QString() : (i % 3 == 0 ? QStringLiteral("2") : QStringLiteral("1"));
    return answers;
}

// Windows made by this fixture call back into it for the clinic and the profiles. A test must
// declare the fixture before its window, so that the window goes first.
struct ScoringFixture : WindowFixture {
    report::ClinicDetails clinic{QStringLiteral("مرکز مشاوره آرامش"), QStringLiteral("تهران، خيابان وليعصر"),
                                 QStringLiteral("تلفن 021-88776655\r\n"), QImage(), false};
    QList<ProfileRecord> profiles;

    ScoringFixture()
    {
        // A solid coloured block, so that the logo's place on a printed sheet is clearly inked
        // when it is shown and blank when it isn't.
        QImage logo(200, 180, QImage::Format_RGB32);
        logo.fill(QColor(20, 60, 140));
        clinic.logo = logo;
    }

    std::unique_ptr<ScoringWindow> window(bool withProfile = true)
    {
        // The clinic is passed as a function and read again at every call, so a test can change
        // the details after the window is open.
        auto w = std::make_unique<ScoringWindow>(services(), [this] { return clinic; });
        // Without an opener the window has nobody to hand the record to. With one, the records are
        // collected and no profile window appears.
        if (withProfile)
            w->setProfileOpener([this](const ProfileRecord& r, QWidget*) { profiles.append(r); });
        w->resize(1340, 700);
        w->show();
        return w;
    }

    // Stores an examinee and the answers but scores nothing; the tests do that through the window.
    // Empty names are replaced by defaults, and the group is B for everyone.
    void addScored(const QString& code, const std::array<QString, 175>& answers, const QString& first = {},
                   const QString& last = {})
    {
        addExaminee({code, first.isEmpty() ? QStringLiteral("مريم") : first,
                     last.isEmpty() ? QStringLiteral("احمدي") : last, QStringLiteral("B")});
        QString error;
        ASSERT_TRUE(storeAnswers(*main, code, answers, AnswerWay::AnswerSheet, &error)) << error.toStdString();
    }

    // Messages shown from index first on. A test notes the message count before an action, so that
    // earlier messages don't mix with those of the action.
    QList<Message> since(qsizetype first) const { return messages.messages.mid(first); }
};

// Looks the button up by object name at any depth. A missing one is recorded as a failure and
// comes back as null.
QPushButton* button(QWidget* w, const char* name)
{
    auto* b = w->findChild<QPushButton*>(QLatin1String(name));
    EXPECT_TRUE(b) << name;
    return b;
}

// The chain buttons that are enabled, by name.
QStringList enabledChain(QWidget* w)
{
    // The names are collected in chain order, not in layout order, so the result can be compared
    // directly with chainUpTo.
    QStringList names;
    for (const char* name : kChain)
        if (button(w, name)->isEnabled())
            names << QLatin1String(name);
    return names;
}

// The first count names of the chain: 1 gives CmdKey alone and 11 the whole chain. It must not ask
// for more than the chain holds.
QStringList chainUpTo(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QLatin1String(kChain[i]);
    return names;
}

// An unfilled score also shows as empty text, so a missing label is recorded as a failure to keep
// the two apart.
QString cellText(QWidget* w, const QString& name)
{
    auto* label = w->findChild<QLabel*>(name);
    EXPECT_TRUE(label) << name.toStdString();
    return label ? label->text() : QString();
}

TEST(ScoringWindowLayout, OpensWithItsTableButtonsAndTabOrder)
{
    ScoringFixture f;
    auto w = f.window();
    ASSERT_TRUE(w->isReady());
    EXPECT_EQ(w->objectName(), QStringLiteral("FrmkLID"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("نمره گذاري"));

    // Command panel: captions, enabled states and tab order.
    const QList<QPair<const char*, QString>> commands = {{"CmdQuick", QStringLiteral("نمره گذاري سريع")},
                                                         {"CmdSelect", QStringLiteral("انتخاب آزمودني")},
                                                         {"CmdKey", QStringLiteral("کليد گذاري")},
                                                         {"CmdCheck", QStringLiteral("بررسي")},
                                                         {"CmdBRA", QStringLiteral("BR اوليه")},
                                                         {"CmdBRX", QStringLiteral("BR/x")},
                                                         {"CmdBR12X", QStringLiteral("BR/1.2x")},
                                                         {"CmdBRad", QStringLiteral("BRad")},
                                                         {"CmdBRi", QStringLiteral("BRi")},
                                                         {"CmdBRdc", QStringLiteral("BRdc")},
                                                         {"CmdBRdd", QStringLiteral("BRdd")},
                                                         {"Cmdn", QStringLiteral("BR نهايي")},
                                                         {"CmdProfile", QStringLiteral("پروفايل")},
                                                         {"CmdPrint", QStringLiteral("پرينت")},
                                                         {"CmdExit", QStringLiteral(" خروج")}};
    // Each button must be followed directly by the next one of the list in the focus chain, so a
    // widget slipped in between them breaks the test. Disabled buttons keep their place in it.
    QWidget* previous = nullptr;
    for (const auto& [name, caption] : commands) {
        QPushButton* b = button(w.get(), name);
        EXPECT_EQ(b->text(), caption) << name;
        if (previous) {
            EXPECT_EQ(previous->nextInFocusChain(), b) << name;
        }
        previous = b;
    }
    // With nobody selected there is nothing to key, so no step is open yet. Quick scoring,
    // selecting, printing and leaving are available from the start.
    EXPECT_TRUE(enabledChain(w.get()).isEmpty());
    for (const char* name : {"Combo1", "Combo2", "Combo3", "Combo4"})
        EXPECT_EQ(w->findChild<QComboBox*>(QLatin1String(name))->currentText(), QString()) << name;
    for (const char* name : {"CmdQuick", "CmdSelect", "CmdPrint", "CmdExit", "CmdHelp", "CmdSave"})
        EXPECT_TRUE(button(w.get(), name)->isEnabled()) << name;

    // Score table: one frame per category in profile order, then V alone in the validity frame.
    QStringList headings;
    for (const CategoryInfo& c : catalogue::categories())
        headings << c.persianHeading;
    QStringList frames;
    for (QGroupBox* box : w->findChildren<QGroupBox*>())
        if (box->objectName().startsWith(QStringLiteral("frameCategory")))
            frames << box->title();
    EXPECT_EQ(frames, headings);
    EXPECT_EQ(w->findChild<QGroupBox*>(QStringLiteral("FrameValidity"))->title(), QStringLiteral("  مقياس روايي  "));
    EXPECT_TRUE(w->findChild<QGroupBox*>(QStringLiteral("FrameValidity"))->findChild<QLabel*>(QStringLiteral("Lblv")));
    EXPECT_EQ(cellText(w.get(), QStringLiteral("NESH_3")), QStringLiteral(" 1"));
    EXPECT_EQ(cellText(w.get(), QStringLiteral("MEGH_0")), QStringLiteral("مقياس"));
    EXPECT_EQ(cellText(w.get(), QStringLiteral("MEGH_21")), QStringLiteral("وابستگي به الکل")); // B under 21
    {
        // Drawn in the header's direction, "BR نهايي" keeps BR at the left, as on its button.
        const QString text = cellText(w.get(), QStringLiteral("BRN_0"));
        EXPECT_EQ(text, QStringLiteral("BR نهايي"));
        // Lays the text out the way the label would, in the label's own direction. cursorToX then
        // gives the place on the screen of a letter from its index in the string, and B must come
        // out left of the first Persian letter.
        QTextLayout layout(text, w->font());
        QTextOption option;
        option.setTextDirection(w->findChild<QLabel*>(QStringLiteral("BRN_0"))->layoutDirection());
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        // Wide enough to keep the text on one line. If it wrapped, positions from this line alone
        // would mean nothing.
        line.setLineWidth(1000);
        layout.endLayout();
        EXPECT_LT(line.cursorToX(text.indexOf(u'B')), line.cursorToX(text.indexOf(QChar(0x0646))));
    }
    EXPECT_EQ(cellText(w.get(), QStringLiteral("BR12X_0")), QStringLiteral("BR/1.2X"));
    // A screen reader names each score by its scale and column, not by the group around it.
    const auto spoken = [&](const QString& name) {
        auto* label = w->findChild<QLabel*>(name);
        EXPECT_TRUE(label) << name.toStdString();
        // Asks Qt's accessibility interface, as a screen reader would, and not the label's own
        // text, which is just the number.
        return label ? QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name) : QString();
    };
    // The scale is found by its code, and stageArrayIndex turns its position into the number used
    // in the label name.
    const int p2A = catalogue::positionOf(u"2A");
    EXPECT_EQ(spoken(QStringLiteral("BRN_%1").arg(catalogue::stageArrayIndex(p2A))), QStringLiteral("2A, BR نهايي"));
    EXPECT_EQ(spoken(catalogue::at(p2A).rawField), QStringLiteral("2A, نمره خام"));

    // Help panel: shown and hidden by its buttons, with the explanation of the two ways.
    auto* help = w->findChild<QWidget*>(QStringLiteral("helpPanel"));
    EXPECT_FALSE(help->isVisible());
    button(w.get(), "CmdHelp")->click();
    EXPECT_TRUE(help->isVisible());
    button(w.get(), "CmdCloseHelp")->click();
    EXPECT_FALSE(help->isVisible());
}

TEST(ScoringWindowLayout, WithoutItsNormsTheWindowSaysWhyAndScoresNothing)
{
    ScoringFixture f;
    f.addScored(QStringLiteral("1"), protocol());
    // The norms go before the window is built. The examinee is already stored in the main
    // database, so only the norms are missing.
    ASSERT_TRUE(QFile::remove(f.folder.file(DbFile::Norms)));
    auto w = f.window();
    EXPECT_FALSE(w->isReady());
    ASSERT_EQ(f.messages.messages.size(), 1);
    // Only the opening words are compared, since the text may go on with the reason.
    EXPECT_TRUE(f.messages.messages[0].text.startsWith(QStringLiteral("پنجره نمره گذاري باز نمي شود")));
    // An answer is waiting in case a prompt opens. No recorded dialog call then shows that the
    // click ended before asking for a code.
    f.dialogs.texts.enqueue(QStringLiteral("1"));
    button(w.get(), "CmdQuick")->click();
    EXPECT_EQ(f.dialogs.calls.size(), 0);
    EXPECT_EQ(f.rowsOf(QStringLiteral("nahaee"), QStringLiteral("1")), 0);
}

TEST(ScoringWindowChain, EachStageEnablesTheNextAndASelectionResetsTheChain)
{
    ScoringFixture f;
    f.addScored(QStringLiteral("4071"), protocol());
    f.addScored(QStringLiteral("4072"), protocol(3));
    auto w = f.window();

    // Persian digits at the prompt are the code's digits.
    f.dialogs.texts.enqueue(QStringLiteral("۴۰۷۱"));
    button(w.get(), "CmdSelect")->click();
    EXPECT_EQ(f.dialogs.calls.last().caption, QStringLiteral(" کد آزمودني را وارد کنيد"));
    EXPECT_EQ(f.dialogs.calls.last().text, QStringLiteral(" شماره را وارد کنيد "));
    // A selection opens keying alone. The rest of the chain has to be earned step by step.
    EXPECT_EQ(enabledChain(w.get()), chainUpTo(1));
    EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("Text3_16"))->text(), QStringLiteral("4071"));
    EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("Combo2"))->currentText(), QStringLiteral("زن"));

    // Each command enables the next; none disables its own button.
    for (int i = 0; i < 10; ++i) {
        // Clicking entry i leaves i + 2 buttons enabled: CmdKey, entry 0, leaves itself and
        // CmdCheck. The tenth click opens CmdProfile, which isn't pressed here.
        button(w.get(), kChain[i])->click();
        EXPECT_EQ(enabledChain(w.get()), chainUpTo(i + 2)) << kChain[i];
    }
    const ScoreSheet& sheet = *w->sheet();
    for (int p = 0; p < catalogue::kScaleCount; ++p) {
        // What is shown is compared with the sheet behind the window, so a step that computes but
        // doesn't refresh its column is caught.
        EXPECT_EQ(cellText(w.get(), catalogue::at(p).rawField), textOf(sheet.raw[size_t(p)]));
        for (int k = 0; k < kStageCount; ++k) {
            // Label numbers start at 1 while positions start at 0, so position 0 is shown in
            // BRA_1.
            const QString shown = cellText(w.get(), stageName(Stage(k)) + u'_' + QString::number(p + 1));
            EXPECT_EQ(shown, textOf(sheet.stages[size_t(k)][size_t(p)]));
            // After the whole chain every scale has a value in every stage. An empty cell would
            // otherwise match an empty entry of the sheet unnoticed.
            EXPECT_FALSE(shown.isEmpty()) << stageName(Stage(k)).toStdString() << " " << p;
        }
        // Final base rates are whole numbers.
        EXPECT_FALSE(cellText(w.get(), QStringLiteral("BRN_%1").arg(p + 1)).contains(u'.'));
    }
    EXPECT_FALSE(cellText(w.get(), QStringLiteral("lblX2")).isEmpty()) << "S + F";

    // An enabled stage runs again on the current earlier stages.
    const QString before = cellText(w.get(), QStringLiteral("BRA_5"));
    // The input of this step hasn't changed, so running it again must not shift the column. The
    // step starts from the raw scores and doesn't add to its own result.
    button(w.get(), "CmdBRA")->click();
    EXPECT_EQ(cellText(w.get(), QStringLiteral("BRA_5")), before);

    // A new selection: keying only; the raw column empties, raw V and the stages keep their values.
    const QString v = cellText(w.get(), QStringLiteral("Lblv"));
    f.dialogs.texts.enqueue(QStringLiteral("4072"));
    button(w.get(), "CmdSelect")->click();
    EXPECT_EQ(enabledChain(w.get()), chainUpTo(1));
    EXPECT_EQ(cellText(w.get(), QStringLiteral("LBLS")), QString());
    EXPECT_EQ(cellText(w.get(), QStringLiteral("Lblv")), v);
    EXPECT_EQ(cellText(w.get(), QStringLiteral("BRA_5")), before);
}

TEST(ScoringWindowChain, AFailedSelectionLeavesTheWindowAsItWas)
{
    struct Case {
        const char* name;
        // An empty optional stands for a cancelled prompt, as opposed to a text of blanks. Both
        // end in the same message.
        std::optional<QString> typed; // nothing: the prompt was cancelled
        QString message;
    };
    const Case cases[] = {
        {"unknown code", QStringLiteral("999"), QStringLiteral("فردي با اين مشخصات وجود ندارد")},
        {"007 is not 7", QStringLiteral("07"), QStringLiteral("فردي با اين مشخصات وجود ندارد")},
        {"empty code", QStringLiteral("  "), QStringLiteral("شما بايد شماره آزمودني مورد نظر را وارد كنيد")},
        {"cancelled", std::nullopt, QStringLiteral("شما بايد شماره آزمودني مورد نظر را وارد كنيد")},
    };
    ScoringFixture f;
    f.addScored(QStringLiteral("7"), protocol());
    auto w = f.window();
    for (const Case& c : cases) {
        // Each case begins with a good selection and three steps, so that there are enabled
        // buttons and raw scores which the failed selection could lose.
        f.dialogs.texts.enqueue(QStringLiteral("7"));
        button(w.get(), "CmdSelect")->click();
        for (int i = 0; i < 3; ++i)
            button(w.get(), kChain[i])->click();
        const QStringList enabled = enabledChain(w.get());
        const QString raw = cellText(w.get(), QStringLiteral("lbL1"));

        // Counted after the good selection, so the one message expected below belongs to the
        // failed one.
        const qsizetype first = f.messages.messages.size();
        f.dialogs.texts.enqueue(c.typed);
        button(w.get(), "CmdSelect")->click();
        const QList<Message> shown = f.since(first);
        ASSERT_EQ(shown.size(), 1) << c.name;
        EXPECT_EQ(shown[0].text, c.message) << c.name;
        EXPECT_TRUE(shown[0].isSelfClosing()) << c.name;
        // The chain stays open and the raw score stays shown, so the user can go on with the
        // examinee selected before.
        EXPECT_EQ(enabledChain(w.get()), enabled) << c.name;
        EXPECT_EQ(cellText(w.get(), QStringLiteral("lbL1")), raw) << c.name;
    }
}

TEST(ScoringWindowChain, UnansweredItemsAreListedAndMoreThanTwelveAreFlagged)
{
    struct Case {
        int unanswered;
        bool flagged;
    };
    // 12 and 13 are the two sides of the limit. A new fixture for each keeps the messages of the
    // first case out of the second.
    for (const Case c : {Case{12, false}, Case{13, true}}) {
        ScoringFixture f;
        f.addScored(QStringLiteral("55"), protocol(c.unanswered));
        auto w = f.window();
        f.dialogs.texts.enqueue(QStringLiteral("55"));
        button(w.get(), "CmdSelect")->click();
        // The list is the only message at this point; the warning about too many comes later, from
        // the check.
        ASSERT_EQ(f.messages.messages.size(), 1);
        const Message& list = f.messages.messages[0];
        EXPECT_EQ(list.caption, QStringLiteral("پيام"));
        EXPECT_EQ(list.icon, MessageIcon::Exclamation);
        EXPECT_FALSE(list.isSelfClosing()) << "the list waits for the user";
        QString items;
        // Builds the list piece by piece, a blank, the number and two blanks, starting as " 1   2
        // ".
        for (int i = 1; i <= c.unanswered; ++i)
            items += QStringLiteral(" %1  ").arg(i);
        EXPECT_EQ(list.text, QStringLiteral("شما به سوالات زير پاسخ نداده ايد\r\n\r\n") + items);

        button(w.get(), "CmdKey")->click();
        button(w.get(), "CmdCheck")->click();
        bool warned = false;
        // Searches all the messages by caption, because the check may report other findings for
        // this protocol besides the count.
        for (const Message& m : f.messages.messages)
            warned |= m.caption == QStringLiteral("مشکل در تعداد سوالات بدون جواب آزمودني");
        EXPECT_EQ(warned, c.flagged) << c.unanswered;
        EXPECT_EQ(w->sheet()->notes.contains(QStringLiteral("بيشتر از 12 سوال")), c.flagged);
        EXPECT_TRUE(button(w.get(), "CmdBRA")->isEnabled()) << "validity findings never stop the check";
    }
}

TEST(ScoringWindowChain, CheckStopsAtAMissingFieldUntilTheChoiceBoxIsCorrected)
{
    ScoringFixture f;
    f.addScored(QStringLiteral("31"), protocol());
    // The stored gender is blanked before the window reads the examinee, so the selection itself
    // meets the gap.
    f.sql(QStringLiteral("UPDATE IDE SET Jens = '' WHERE Code = '31'"));
    auto w = f.window();
    f.dialogs.texts.enqueue(QStringLiteral("31"));
    button(w.get(), "CmdSelect")->click();
    // The check is closed until keying has run, so this click is needed for the next one to do
    // anything.
    button(w.get(), "CmdKey")->click();
    button(w.get(), "CmdCheck")->click();
    ASSERT_FALSE(f.messages.messages.isEmpty());
    EXPECT_EQ(f.messages.messages.last().caption, QStringLiteral("مشکل در ثبت جنسيت آزمودني"));
    EXPECT_FALSE(button(w.get(), "CmdBRA")->isEnabled());

    // Picking in the choice box is at once what the check reads.
    w->findChild<QComboBox*>(QStringLiteral("Combo2"))->setCurrentIndex(0);
    // The pick reaches the sheet in memory without a save, and that is where the check looks.
    EXPECT_EQ(w->sheet()->person.gender, QStringLiteral("مرد"));
    // The refused check stays enabled, so it can be pressed again at once, with no new selection
    // and no second keying.
    button(w.get(), "CmdCheck")->click();
    EXPECT_TRUE(button(w.get(), "CmdBRA")->isEnabled());
}

// Notes belong to the examinee they were found in: a valid protocol after an invalid one is valid.
TEST(ScoringWindowChain, ANewSelectionStartsWithoutThePreviousValidityNotes)
{
    ScoringFixture f;
    // 13 unanswered items are one more than the limit, so the first examinee gets an invalid note
    // for the second to inherit if the notes weren't cleared.
    f.addScored(QStringLiteral("81"), protocol(13));
    f.addScored(QStringLiteral("82"), protocol());
    auto w = f.window();
    for (const QString& code : {QStringLiteral("81"), QStringLiteral("82")}) {
        f.dialogs.texts.enqueue(code);
        button(w.get(), "CmdSelect")->click();
        // Goes through to CmdProfile, because the verdict is read from the record that this button
        // hands on.
        for (const char* name : kChain)
            button(w.get(), name)->click();
    }
    ASSERT_EQ(f.profiles.size(), 2);
    EXPECT_EQ(f.profiles[0].verdict.toStdString(), verdicts::kInvalid.toStdString());
    EXPECT_EQ(f.profiles[1].code, QStringLiteral("82"));
    EXPECT_EQ(f.profiles[1].verdict.toStdString(), verdicts::kValid.toStdString());
    EXPECT_EQ(f.profiles[1].notes.toStdString(), "");
    EXPECT_EQ(w->sheet()->notes.toStdString(), "");
}

// The profile is shown either way; only scores that did not reach the file are reported.
TEST(ScoringWindowChain, TheProfileCommandSaysWhenTheFinalScoresWereNotStored)
{
    const QString warning = QStringLiteral("نمرات نهايي آزمودني در پرونده ذخيره نشد");
    // The same run twice, so that the warning is shown to depend on the missing examinee and not
    // on the profile command itself.
    for (const bool deletedMeanwhile : {false, true}) {
        SCOPED_TRACE(deletedMeanwhile ? "deleted" : "kept");
        ScoringFixture f;
        f.addScored(QStringLiteral("4071"), protocol());
        auto w = f.window();
        f.dialogs.texts.enqueue(QStringLiteral("4071"));
        button(w.get(), "CmdSelect")->click();
        for (int i = 0; i < 10; ++i)
            button(w.get(), kChain[i])->click();
        // The examinee disappears after scoring and before the profile. The scores are still in
        // the window, but the examinee they belong to is gone from the file.
        if (deletedMeanwhile)
            f.sql(QStringLiteral("DELETE FROM IDE WHERE Code = '4071'")); // on another connection

        const qsizetype first = f.messages.messages.size();
        button(w.get(), "CmdProfile")->click();
        EXPECT_EQ(f.profiles.size(), 1);
        QStringList warnings;
        // Other messages may come with the profile, so only those beginning with the warning are
        // counted.
        for (const Message& m : f.since(first)) {
            if (m.text.startsWith(warning))
                warnings << m.caption;
        }
        EXPECT_EQ(warnings.join(u'|').toStdString(), deletedMeanwhile ? "ذخيره نمرات" : "");
        // With the examinee deleted no final scores may be left under the code. In the normal run
        // there is exactly one row.
        EXPECT_EQ(f.rowsOf(QStringLiteral("nahaee"), QStringLiteral("4071")), deletedMeanwhile ? 0 : 1);
    }
}

// The command line's final scores of one examinee of a program folder.
QJsonObject cliScore(const QString& folder, const QString& code)
{
    // Runs the command line program as a process of its own on the same folder, so it reads the
    // answers from the file and shares nothing with the window in memory.
    QProcess cli;
    cli.start(QStringLiteral(VELOR_CLI),
              {QStringLiteral("--program-folder"), folder, QStringLiteral("score"), code, QStringLiteral("--json")});
    EXPECT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    // If the output isn't JSON the object comes back empty, and the caller's check on the number
    // of scores fails.
    return QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
}

TEST(ScoringWindowQuick, OneClickScoresLikeTheCommandLineAndHandsOnTheProfile)
{
    ScoringFixture f;
    std::array<QString, 175> answers = protocol(2);
    f.addScored(QStringLiteral("4071"), answers);
    // Inpatient of under a week: the inpatient stage changes scores too.
    f.sql(QStringLiteral("UPDATE IDE SET admition = 'بستري کمتر از يک هفته' WHERE Code = '4071'"));
    auto w = f.window();
    f.dialogs.texts.enqueue(QStringLiteral("4071"));
    // This single click asks for the code and runs the whole chain up to handing on the profile.
    button(w.get(), "CmdQuick")->click();

    ASSERT_EQ(f.profiles.size(), 1);
    const ProfileRecord& record = f.profiles[0];
    EXPECT_EQ(record.code, QStringLiteral("4071"));
    // The two name fields of the examinee are joined with a blank in the record.
    EXPECT_EQ(record.details[1], QStringLiteral("مريم احمدي"));
    EXPECT_EQ(record.unanswered, 2);
    // Quick scoring leaves the buttons as if each step had been pressed, so single steps can be
    // repeated afterwards.
    EXPECT_EQ(enabledChain(w.get()), chainUpTo(11));
    // The unanswered list was the first message, answered through the seam.
    ASSERT_FALSE(f.messages.messages.isEmpty());
    EXPECT_EQ(f.messages.messages[0].icon, MessageIcon::Exclamation);

    const QJsonObject cli = cliScore(f.folder.path(), QStringLiteral("4071"));
    const QJsonArray finals = cli[QStringLiteral("stages")].toObject()[QStringLiteral("BRN")].toArray();
    // The size is checked first because the loop below indexes the array for every scale.
    ASSERT_EQ(finals.size(), catalogue::kScaleCount);
    for (int p = 0; p < catalogue::kScaleCount; ++p) {
        const QString shown = cellText(w.get(), QStringLiteral("BRN_%1").arg(p + 1));
        // The number is printed without trailing zeros, as the window shows it: 85.0 is compared
        // as 85.
        EXPECT_EQ(shown, QString::number(finals[p].toDouble())) << catalogue::at(p).code.toStdString();
        EXPECT_EQ(record.finalBR[size_t(p)], shown);
        const QJsonValue raw = cli[QStringLiteral("raw")].toObject()[catalogue::at(p).code];
        EXPECT_EQ(cellText(w.get(), catalogue::at(p).rawField), QString::number(raw.toDouble()));
    }
    EXPECT_EQ(record.verdict, cli[QStringLiteral("verdict")].toString());
    // The final scores are stored, once for the code.
    EXPECT_EQ(f.rowsOf(QStringLiteral("nahaee"), QStringLiteral("4071")), 1);
}

// Records what the window showed when each message appeared.
struct WatchingSink : MessageSink {
    // Has to be set before the first message, because calling an empty std::function throws. The
    // test sets it as soon as the window exists.
    std::function<QString()> watch;
    QStringList seen;
    MessageAnswer show(const Message&) override
    {
        // Captures the window at the moment of the message and answers at once, so the step that
        // showed it goes on without waiting.
        seen << watch();
        return MessageAnswer::Ok;
    }
};

TEST(ScoringWindowQuick, BoxesShowTheNewExamineeBeforeItsUnansweredItemsAreListed)
{
    ScoringFixture f;
    f.addScored(QStringLiteral("1"), protocol());
    f.addScored(QStringLiteral("2"), protocol(1), QStringLiteral("سارا"), QStringLiteral("رضايي"));
    // The second examinee is made male so that both boxes read differently for the two. With the
    // same gender an old value couldn't be told from a new one.
    f.sql(QStringLiteral("UPDATE IDE SET Jens = 'مرد' WHERE Code = '2'"));
    // Declared before the window, which keeps a pointer to it through the services, so the sink is
    // destroyed after the window.
    WatchingSink sink;
    widgetkit::Services s = f.services();
    s.dialogs = &f.dialogs;
    s.messages = &sink;
    ScoringWindow w(s, {});
    sink.watch = [&w] {
        return w.findChild<QLineEdit*>(QStringLiteral("Text3_16"))->text() + u' ' +
               w.findChild<QComboBox*>(QStringLiteral("Combo2"))->currentText();
    };
    f.dialogs.texts.enqueue(QStringLiteral("1"));
    // The first examinee answered everything, so this selection lists no unanswered items. The
    // first thing seen therefore comes from the second one.
    w.selectExaminee();
    f.dialogs.texts.enqueue(QStringLiteral("2"));
    w.quickScore();
    ASSERT_FALSE(sink.seen.isEmpty());
    EXPECT_EQ(sink.seen.first(), QStringLiteral("2 مرد"));
}

TEST(ScoringWindowQuick, WithoutAProfileWindowTheButtonSaysItComesLater)
{
    ScoringFixture f;
    f.addScored(QStringLiteral("12"), protocol());
    // false leaves out the profile opener, the state this test is about.
    auto w = f.window(false);
    f.dialogs.texts.enqueue(QStringLiteral("12"));
    button(w.get(), "CmdQuick")->click();
    ASSERT_FALSE(f.messages.messages.isEmpty());
    EXPECT_EQ(f.messages.messages.last().text, QStringLiteral("اين بخش در نسخه بعدي فعال مي شود"));
    // The scores are stored before the record is passed on, so having no profile window costs
    // nothing but the display.
    EXPECT_EQ(f.rowsOf(QStringLiteral("nahaee"), QStringLiteral("12")), 1);

    // An unknown code ends quick scoring after its message.
    const qsizetype first = f.messages.messages.size();
    f.dialogs.texts.enqueue(QStringLiteral("13"));
    button(w.get(), "CmdQuick")->click();
    // Only the message about the unknown code appears. If quick scoring had gone on, the one about
    // the later version would follow.
    ASSERT_EQ(f.since(first).size(), 1);
    EXPECT_EQ(f.since(first)[0].text, QStringLiteral("فردي با اين مشخصات وجود ندارد"));
}

TEST(ScoringWindowDemographics, ChangesAreSavedAndAFailedSaveKeepsWhatWasTyped)
{
    ScoringFixture f;
    f.addScored(QStringLiteral("80"), protocol());
    auto w = f.window();
    f.dialogs.texts.enqueue(QStringLiteral("80"));
    button(w.get(), "CmdSelect")->click();

    auto* age = w->findChild<QLineEdit*>(QStringLiteral("Text3_3"));
    age->setFocus();
    age->selectAll();
    // Typed as key input, so the field's own filter is at work: Persian digits arrive as 41 in
    // plain digits.
    typeText(age, QStringLiteral("۴۱"));
    EXPECT_EQ(age->text(), QStringLiteral("41"));
    // The letter is turned away with a message and what was typed before it stays.
    typeText(age, QStringLiteral("x"));
    EXPECT_EQ(age->text(), QStringLiteral("41"));
    EXPECT_EQ(f.messages.messages.last().text, QStringLiteral("شما بايد عدد وارد كنيد"));
    w->findChild<QComboBox*>(QStringLiteral("Combo1"))->setCurrentIndex(2);
    auto* education = w->findChild<QComboBox*>(QStringLiteral("Combo3"));
    // Deselecting first makes the next text a free entry and not a choice from the list, so the
    // save has to take the text of the box.
    education->setCurrentIndex(-1);
    education->setEditText(QStringLiteral("دكتري"));

    // The database refuses the write: the user is told in Persian and the boxes keep the edits.
    f.sql(QStringLiteral("CREATE TRIGGER refuse_ide BEFORE UPDATE ON IDE BEGIN SELECT RAISE(ABORT, 'disk is full'); "
                         "END"));
    // The trigger aborts updates of IDE, so the save fails in the database itself and not in a
    // check made by the window.
    button(w.get(), "CmdSave")->click();
    ASSERT_FALSE(f.messages.messages.isEmpty());
    const Message failed = f.messages.messages.last();
    EXPECT_TRUE(failed.text.startsWith(QStringLiteral("تغييرات مشخصات آزمودني ذخيره نشد.")))
        << failed.text.toStdString();
    EXPECT_FALSE(failed.isSelfClosing());
    EXPECT_EQ(age->text(), QStringLiteral("41"));
    EXPECT_EQ(education->currentText(), QStringLiteral("دكتري"));
    // The stored age is still the old one, which shows that the failed save changed nothing in the
    // file.
    EXPECT_EQ(f.fieldOf(QStringLiteral("IDE"), QStringLiteral("80"), QStringLiteral("Sen")), QStringLiteral("34"));

    // Once the file takes writes again, the same click stores them.
    f.sql(QStringLiteral("DROP TRIGGER refuse_ide"));
    // Nothing is typed again before this click. It can store the new values only because the boxes
    // kept them after the failure.
    button(w.get(), "CmdSave")->click();
    EXPECT_EQ(f.messages.messages.last().text, QStringLiteral("تغييرات با موفقيت ذخيره گرديد"));
    EXPECT_EQ(f.fieldOf(QStringLiteral("IDE"), QStringLiteral("80"), QStringLiteral("Sen")), QStringLiteral("41"));
    EXPECT_EQ(f.fieldOf(QStringLiteral("IDE"), QStringLiteral("80"), QStringLiteral("Taahol")),
              QStringLiteral("مطلقه"));
    EXPECT_EQ(f.fieldOf(QStringLiteral("IDE"), QStringLiteral("80"), QStringLiteral("Tahsil")),
              QStringLiteral("دكتري"));
}

// The score sheet: the preview that "پرينت" opens, written to PDF and read back.
class ScoreSheetPrint : public ::testing::Test {
protected:
    // Installed once for the whole suite, before any window is built, so that windows and sheets
    // are drawn with the application's font.
    static void SetUpTestSuite() { widgetkit::installApplicationFont(); }

    // Earlier previews may still be children of the window, so they are noted before the click and
    // the one that wasn't there is returned. Null means that no new preview opened.
    report::ReportPreviewWindow* print(ScoringWindow& w)
    {
        const auto before = w.findChildren<report::ReportPreviewWindow*>();
        button(&w, "CmdPrint")->click();
        for (auto* preview : w.findChildren<report::ReportPreviewWindow*>())
            if (!before.contains(preview))
                return preview;
        return nullptr;
    }

    // Writes the record into the temporary folder under the given name and returns the path. A
    // failure to write is recorded and the path is returned anyway.
    QString pdfOf(const report::ReportRecord& record, const QString& name)
    {
        const QString path = m_dir.filePath(name);
        QString error;
        EXPECT_TRUE(report::writeReportPdf(path, record, &error)) << error.toStdString();
        return path;
    }

    // The folder and the PDFs in it are removed with the test, so a path from pdfOf is good only
    // inside the test that made it.
    QTemporaryDir m_dir;
};

TEST_F(ScoreSheetPrint, SheetCarriesTheWindowTheExamineeAndTheClinic)
{
    ScoringFixture f;
    f.addScored(QStringLiteral("4071"), protocol(1));
    auto w = f.window();
    f.dialogs.texts.enqueue(QStringLiteral("4071"));
    button(w.get(), "CmdQuick")->click();
    for (const bool showLogo : {true, false}) {
        // Changed while the window is open. The next print must ask for the clinic again and not
        // use details kept from the first one.
        f.clinic.showLogo = showLogo;

        report::ReportPreviewWindow* preview = print(*w);
        ASSERT_TRUE(preview);
        EXPECT_TRUE(preview->isVisible());
        // A busy pointer left on the override stack would stay for the whole application, so none
        // may remain after printing.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the normal pointer is back";
        const report::ReportRecord& record = preview->record();
        EXPECT_EQ(record.code, QStringLiteral("4071"));
        EXPECT_EQ(record.group, QStringLiteral("B"));
        EXPECT_EQ(record.unanswered, QStringLiteral("1"));
        EXPECT_EQ(record.marital, QStringLiteral("مجرد"));
        // The picture is the full window at its present size, not a part of it or a scaled copy.
        EXPECT_EQ(record.picture.size(), w->size());
        EXPECT_TRUE(record.interpretation.isEmpty());

        const QString pdf = pdfOf(record, showLogo ? QStringLiteral("logo.pdf") : QStringLiteral("plain.pdf"));
        const QString text = pdfText(pdf);
        for (const QString& expected : {QStringLiteral("مريم احمدي"), QStringLiteral("4071"),
                                        QStringLiteral("مرکز مشاوره آرامش"), QStringLiteral("خيابان وليعصر")})
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();

        const QImage page = pdfPage(pdf, 60);
        ASSERT_FALSE(page.isNull());
        // The report places its controls in twips while the page is an image in pixels. Dividing
        // the two widths gives the factor for both directions.
        const double perTwip = page.width() / report::kPageWidthTwips;
        // Turns a control of the report into its rectangle on the page image: corner and size are
        // both multiplied by the factor, then rounded to whole pixels.
        const auto area = [&](const char* control) {
            const QRectF r = report::reportControlRect(QLatin1String(control));
            return QRectF(r.topLeft() * perTwip, r.size() * perTwip).toRect();
        };
        // A modest share is enough: the window is partly light ground, and the aim is to see that
        // a picture is there.
        EXPECT_GT(inkIn(page, area("Image2")), 0.1) << "the captured window";
        if (showLogo) {
            EXPECT_GT(inkIn(page, area("Image4")), 0.3);
        } else {
            // Exactly nothing, so not even a frame or a placeholder may be drawn where the logo
            // would be.
            EXPECT_EQ(inkIn(page, area("Image4")), 0.0);
        }
        preview->close();
    }
}

TEST_F(ScoreSheetPrint, PrintingTwiceGivesTheSameSheetAndWorksBeforeAnyScoring)
{
    ScoringFixture f;
    auto w = f.window();
    // Nothing selected yet: the sheet is the empty window with the clinic's header.
    report::ReportPreviewWindow* first = print(*w);
    // Opened while the first preview still exists, so it must be a window of its own and not the
    // first one shown again.
    report::ReportPreviewWindow* second = print(*w);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->record().code.isEmpty());
    const QImage a = pdfPage(pdfOf(first->record(), QStringLiteral("a.pdf")), 60);
    const QImage b = pdfPage(pdfOf(second->record(), QStringLiteral("b.pdf")), 60);
    // Two null images compare equal, so without this the comparison below could pass with no page
    // at all.
    ASSERT_FALSE(a.isNull());
    EXPECT_TRUE(a == b);
}

// Printed to a PDF file from the print dialog, the sheet is as searchable as the saved PDF: the
// letters a user types, no joined shapes.
TEST_F(ScoreSheetPrint, PrintedToAPdfFileTheSheetHoldsTypedLetters)
{
    // The text is read back with an external program. Without it the test can tell nothing, so it
    // is skipped and not failed.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is missing";
    ScoringFixture f;
    f.addScored(QStringLiteral("4071"), protocol(1));
    const QString printed = m_dir.filePath(QStringLiteral("printed.pdf"));
    widgetkit::Services services = f.services();
    // Stands in for the user at the print dialog: names the output file and accepts. With a name
    // ending in .pdf Qt writes a PDF and needs no printer. Any other dialog is rejected.
    services.runModal = [&printed](QDialog& dialog) {
        auto* printDialog = qobject_cast<QPrintDialog*>(&dialog);
        if (!printDialog)
            return int(QDialog::Rejected);
        printDialog->printer()->setOutputFileName(printed);
        return int(QDialog::Accepted);
    };
    // Built directly and not by the fixture's helper, because the changed services have to be in
    // place when the window is made.
    ScoringWindow w(services, [&f] { return f.clinic; });
    w.show();
    f.dialogs.texts.enqueue(QStringLiteral("4071"));
    button(&w, "CmdQuick")->click();
    report::ReportPreviewWindow* preview = print(w);
    ASSERT_TRUE(preview);
    // This is the preview's own button, with a small c in its name. CmdPrint on the scoring window
    // only opens the preview.
    button(preview, "cmdPrint")->click();
    const QString text = pdfTextAsCopied(printed);
    for (const char* word : {"مريم احمدي", "4071", "مرکز مشاوره آرامش"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word << "\n--- pdftotext:\n" << text.toStdString();
    // No character may come from the two Unicode blocks of Arabic presentation forms, which hold
    // letters already shaped for their place in a word. A meem has to come out as U+0645, not as a
    // shaped form such as U+FEE1, or a search for typed text would miss it.
    EXPECT_FALSE(std::any_of(text.begin(), text.end(), [](QChar ch) {
        return (ch.unicode() >= 0xFB50 && ch.unicode() <= 0xFDFF) || (ch.unicode() >= 0xFE70 && ch.unicode() <= 0xFEFF);
    })) << text.toStdString();
    preview->close();
}

// The skins differ in their colours only; whatever sizes one gives, all give.
TEST(ScoringWindowLayout, SkinsShareOneGeometry)
{
    ScoringFixture f;
    // Matches a hash sign with three to eight hex digits, so #FFF and #1A2B3C both become the same
    // word and whatever is left must be equal.
    const QRegularExpression colour(QStringLiteral("#[0-9A-Fa-f]{3,8}\\b"));
    QString first;
    for (int skin = 1; skin <= 48; ++skin) {
        QFile file(f.folder.file(QStringLiteral("skin/%1.skn").arg(skin)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << skin;
        const QString shape = QString::fromUtf8(file.readAll()).replace(colour, QStringLiteral("#colour"));
        // Skin 1 is the pattern for the other 47, so a difference in skin 1 itself shows up as a
        // failure of the others.
        if (skin == 1)
            first = shape;
        EXPECT_EQ(shape, first) << "skin " << skin << " changes more than colours";
    }
}

TEST(ScoringWindowLayout, FitsTheSmallScreenWithNothingClipped)
{
    // The font has to be installed before the window is made, because everything measured below
    // depends on its letter widths.
    widgetkit::installApplicationFont();
    ScoringFixture f;
    f.addScored(QStringLiteral("4071"), protocol());
    auto w = f.window();
    f.dialogs.texts.enqueue(QStringLiteral("4071"));
    // Fills the table with real scores first. Empty labels are passed over below, so an unscored
    // window would leave most cells unmeasured.
    button(w.get(), "CmdQuick")->click();
    w->findChild<QComboBox*>(QStringLiteral("Combo4"))->setCurrentIndex(2); // the longest choice

    // The findings are collected and reported together at the end, so one run shows everything
    // that is clipped under both skins.
    QStringList problems;
    for (const char* skin : {"1", "7"}) { // a light and a dark one
        ASSERT_TRUE(widgetkit::applySkin(w.get(), f.folder.path(), QLatin1String(skin)));
        // A skin can change fonts and margins. The window takes its new preferred size and the
        // layout is carried out at once, otherwise the widths below could still be those of the
        // previous skin.
        w->resize(w->sizeHint());
        w->layout()->activate();
        // 1366 x 768 less the title bar and a task bar.
        if (w->sizeHint().width() > 1366 || w->sizeHint().height() > 700)
            problems << QStringLiteral("skin %1: window %2 x %3")
                            .arg(QLatin1String(skin))
                            .arg(w->sizeHint().width())
                            .arg(w->sizeHint().height());
        for (QLabel* label : w->findChildren<QLabel*>()) {
            // isVisibleTo asks whether the label would show inside the window, so text in the
            // closed help panel isn't measured.
            if (label->text().isEmpty() || !label->isVisibleTo(w.get()))
                continue;
            const QFontMetrics metrics(label->font());
            // The room is what is left inside the label's margins and frame, not its outer size.
            const QRect room = label->contentsRect();
            // Width is measured by the advance of the text, height by the box around the drawn
            // letters. The line height would be stricter, as it includes space that no letter here
            // uses.
            if (metrics.horizontalAdvance(label->text()) > room.width() ||
                metrics.tightBoundingRect(label->text()).height() > room.height())
                problems << QStringLiteral("skin %1: %2 \"%3\"")
                                .arg(QLatin1String(skin), label->objectName(), label->text());
        }
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->isVisibleTo(w.get()) && b->sizeHint().width() > b->width())
                problems << QStringLiteral("skin %1: button %2").arg(QLatin1String(skin), b->objectName());
        // A combo box is measured at its edit field, which is narrower than the box because of the
        // arrow. Four pixels are added for the space at the field's edges.
        for (QComboBox* box : w->findChildren<QComboBox*>())
            if (QFontMetrics(box->font()).horizontalAdvance(box->currentText()) + 4 > box->lineEdit()->width())
                problems << QStringLiteral("skin %1: %2").arg(QLatin1String(skin), box->objectName());
    }
    // Prints the first twenty findings at most, to keep the output readable when a skin upsets the
    // whole window.
    EXPECT_TRUE(problems.isEmpty()) << problems.mid(0, 20).join(u'\n').toStdString();
}

TEST(ScoringWindowOpening, MainWindowHidesWhileScoringIsOpenAndComesBackOnClose)
{
    ShellFixture f;
    {
        // The inner block drops this connection once the examinee is written, before the main
        // window opens.
        auto db = f.folder.open(DbFile::Main);
        addExaminee(*db, QStringLiteral("5"));
    }
    auto mainWindow = loadedWindow(f);
    click(mainWindow.get(), "Command3");
    auto* scoring = mainWindow->findChild<ScoringWindow*>();
    ASSERT_TRUE(scoring);
    EXPECT_TRUE(scoring->isVisible());
    // The two windows take turns: the main window stays alive as the parent but is hidden while
    // scoring is open.
    EXPECT_FALSE(mainWindow->isVisible());
    // Closed by the window frame rather than its own button.
    scoring->close();
    EXPECT_TRUE(mainWindow->isVisible());
    // The closed window is deleted through the event loop and not at once. Pending deletions are
    // carried out here, so the search below can show that it is really gone.
    flushDeletes();
    EXPECT_FALSE(mainWindow->findChild<ScoringWindow*>());

    // Quick scoring hands the record to the profile window, which hides the scoring window until
    // it closes; leaving the scoring window then brings the main window back.
    click(mainWindow.get(), "Command3");
    // The earlier pointer belongs to the deleted window, so the new one has to be looked up again.
    scoring = mainWindow->findChild<ScoringWindow*>();
    ASSERT_TRUE(scoring);
    f.dialogs.texts.enqueue(QStringLiteral("5"));
    click(scoring, "CmdQuick");
    // The profile window is a child of the scoring window, so it is searched for there and not
    // under the main window.
    auto* profile = scoring->findChild<QWidget*>(QStringLiteral("Frmp"));
    ASSERT_TRUE(profile);
    EXPECT_TRUE(profile->isVisible());
    EXPECT_FALSE(scoring->isVisible());
    profile->close();
    EXPECT_TRUE(scoring->isVisible());
    // Closing the profile goes back one level only: scoring is visible again and the main window
    // still waits.
    EXPECT_FALSE(mainWindow->isVisible());
    // This time its own button closes the window, and it must bring the main window back just as
    // the window frame did above.
    click(scoring, "CmdExit");
    EXPECT_TRUE(mainWindow->isVisible());
}

} // namespace
} // namespace velor::testing
