// One workstation of a clinic, as a process of its own, for the test that runs two of them on one
// server: it registers examinees through the registration panel (taking the next suggested code,
// as the reception does), gives each one answers item by item as the test window stores them,
// quick-scores them as the scoring window does and finds each one in the lookup list. Prints one
// line per examinee: its code, how often the suggested code had just been taken elsewhere, and the
// answers given ("0" for none).
//
//     workstation FOLDER NAME COUNT
#include "common/messages.h"
#include "content/inventory_content.h"
#include "registry/ui/registration_panel.h"
#include "scoring/scoring_data.h"
#include "scoring/scoring_session.h"
#include "storage/database.h"
#include "storage/examinee_listing.h"
#include "storage/examinee_store.h"
#include "storage/program_databases.h"
#include "storage/program_folder.h"
#include "storage/schema.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>

using namespace velor;

namespace {

int fail(const QString& why)
{
    std::fprintf(stderr, "%s\n", qPrintable(why));
    return 1;
}

// The answer a workstation gives to item `item` of its `n`-th examinee: both answers and now and
// then none, different for every examinee.
QString answerFor(const QString& name, int n, int item)
{
    const int v = (qHash(name) + n * 7 + item * 3) % 5;
    return v == 0 ? QString() : v % 2 ? QStringLiteral("1") : QStringLiteral("2");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 4)
        return fail("usage: workstation FOLDER NAME COUNT");
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromUtf8(argv[2]);
    const int count = atoi(argv[3]);

    QString error;
    auto main = openExamineeDatabase(folder, &error);
    if (!main)
        return fail(error);
    auto norms = Database::open(programPath(folder, schema::fileName(DbFile::Norms)), &error);
    if (!norms)
        return fail(error);
    const std::optional<ScoringData> data = ScoringData::fromNormsDatabase(InventoryContent::builtIn(), *norms, &error);
    if (!data)
        return fail(error);

    RecordingSink messages;
    registry::RegistrationPanel panel{messages};
    panel.show();
    for (int n = 0; n < count; ++n) {
        // Register: the panel suggests the next free code; a code another workstation has just
        // taken moves the panel on to the next one, and the same details are saved again.
        QSignalSpy saved(&panel, &registry::RegistrationPanel::saved);
        const auto startAndFill = [&] {
            panel.start(*main);
            panel.findChild<QLineEdit*>("Text6")->setText(name + QString::number(n));
            panel.findChild<QLineEdit*>("Text4")->setText(QStringLiteral("محمدي"));
            panel.findChild<QLineEdit*>("Text5")->setText(QString::number(20 + n % 50));
            panel.findChild<QComboBox*>("Combo2")->setCurrentIndex(n % 2);
            panel.findChild<QComboBox*>("Combo1")->setCurrentIndex(1);
            panel.findChild<QComboBox*>("Combo4")->setCurrentIndex(0);
            panel.findChild<QComboBox*>("Combo3")->setCurrentIndex(2);
            panel.findChild<QComboBox*>("Combo5")->setCurrentIndex(3);
        };
        startAndFill();
        int taken = 0;
        QString code;
        for (int attempt = 0; attempt < 50 && saved.isEmpty(); ++attempt) {
            messages.messages.clear();
            // Nothing to suggest on an empty database: the first examinee gets code 1.
            if (panel.findChild<QLineEdit*>("Text11")->text().isEmpty())
                panel.findChild<QLineEdit*>("Text11")->setText(QStringLiteral("1"));
            code = panel.findChild<QLineEdit*>("Text11")->text();
            QTest::mouseClick(panel.findChild<QPushButton*>("Command8"), Qt::LeftButton);
            if (saved.isEmpty()) {
                if (messages.messages.size() != 1)
                    return fail("save refused without one message");
                // Between the panel's suggestion and its check another workstation may have saved
                // the code (the panel's own check says so), or during the save (the server does).
                if (messages.messages[0].text != codeJustTakenMessage(code)) {
                    if (messages.messages[0].text != QStringLiteral("فردديگري با اين کد ثبت شده"))
                        return fail(messages.messages[0].text);
                    startAndFill(); // reception asks for the next suggestion
                }
                ++taken;
            }
        }
        if (saved.isEmpty())
            return fail("never registered");

        // Administer: every answer stored as it is given.
        QString given;
        for (int item = 1; item <= answers::kItemCount; ++item) {
            const QString answer = answerFor(name, n, item);
            given += answer.isEmpty() ? QStringLiteral("0") : answer;
            if (!answer.isEmpty() && !storeAnswer(*main, code, item, answer, AnswerWay::OnScreenTest, &error))
                return fail(error);
        }

        // Score and store the final scores.
        RecordingSink scoringMessages;
        ScoringSession session(*main, *data, scoringMessages);
        bool stored = false;
        if (!session.quickScore(code, &stored) || !stored)
            return fail("not scored: " + main->lastError());

        // Look it up.
        ExamineeListing listing(*main);
        listing.setFilter(ExamineeListing::Column::Code, code);
        const QList<ListedExaminee> rows = listing.rows(0, 10, -1);
        if (rows.size() != 1 || rows[0].firstName != name + QString::number(n))
            return fail("lookup of " + code + " found " + QString::number(rows.size()) + " rows");
        std::printf("%s %d %s\n", qPrintable(code), taken, qPrintable(given));
        std::fflush(stdout);
    }
    return 0;
}
