// The code lookup window on both engines: the program folder's file, and the same folder pointed by server.ini at a
// real PostgreSQL database, where the grid's length is the count the server keeps.
#include "registry/ui/examinee_models.h"
#include "registry/ui/lookup_window.h"
#include "storage/program_databases.h"
#include "storage/server_install.h"
#include "storage/server_settings.h"
#include "support/pg_server.h"
#include "support/window_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace velor::testing {
namespace {

using registry::ExamineeTableModel;
using registry::LookupWindow;

class LookupOnBothEngines : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        m_db = openOnEngine(GetParam(), f.folder.path(), m_server);
        ASSERT_TRUE(m_db);
    }

    QStringList shownCodes(QTableView* grid)
    {
        QStringList codes;
        QAbstractItemModel* model = grid->model();
        for (int row = 0; row < model->rowCount(); ++row)
            codes << model->index(row, 0).data().toString();
        return codes;
    }

    static QString selectedCode(QTableView* grid)
    {
        const QModelIndexList rows = grid->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.first().data().toString() : QString();
    }

    WindowFixture f;
    std::unique_ptr<ServerDatabase> m_server;
    std::unique_ptr<Database> m_db;
};

// More examinees than two pages, so the newest page is read from the end and is not full: the grid
// shows every examinee once in the order of registration with the newest selected at the bottom, and
// after a delete in the window and a registration elsewhere it has the right length again.
TEST_P(LookupOnBothEngines, ShowsEveryExamineeInOrderWithTheNewestSelected)
{
    const int count = 2 * ExamineeTableModel::kPageSize + 57;
    QStringList registered;
    {
        Transaction transaction(*m_db);
        ASSERT_TRUE(transaction.isOpen());
        for (int i = 0; i < count; ++i) {
            const QString code = QStringLiteral("0%1").arg((i * 389) % 1000); // not in the order of codes
            ASSERT_TRUE(
                m_db->exec("INSERT INTO \"IDE\" (\"Code\", \"FName\", \"LName\", \"Group\") VALUES (?, ?, ?, ?)",
                           {code, i % 3 ? QStringLiteral("مريم") : QStringLiteral("علي"), QStringLiteral("رضايي"),
                            QStringLiteral("A")}))
                << m_db->lastError().toStdString();
            registered << code;
        }
        ASSERT_TRUE(transaction.commit());
    }

    LookupWindow window(f.services());
    window.resize(700, 600);
    window.show();
    QCoreApplication::processEvents();
    auto* grid = window.findChild<QTableView*>("DataGrid1");
    ASSERT_TRUE(grid);
    EXPECT_TRUE(window.gridModel()->isReadable()) << window.gridModel()->lastError().toStdString();
    EXPECT_TRUE(f.messages.messages.isEmpty());
    ASSERT_EQ(grid->model()->rowCount(), count);
    EXPECT_EQ(selectedCode(grid), registered.last());
    EXPECT_EQ(shownCodes(grid), registered);

    // Deleting the newest: the one before it is the newest now, selected at the bottom.
    window.findChild<QLineEdit*>("Text3")->setText(registered.last());
    window.findChild<QPushButton*>("Command2")->click();
    ASSERT_EQ(f.texts().size(), 2);
    EXPECT_EQ(f.texts().last(), "حذف با موفقيت انجام گرفت");
    registered.removeLast();
    EXPECT_EQ(grid->model()->rowCount(), count - 1);
    EXPECT_EQ(selectedCode(grid), registered.last());

    // Registered on another workstation meanwhile: the next reading of the list has it.
    QString error;
    auto other = openExamineeDatabase(f.folder.path(), &error);
    ASSERT_TRUE(other) << error.toStdString();
    ASSERT_TRUE(other->exec("INSERT INTO \"IDE\" (\"Code\", \"FName\") VALUES (?, ?)", {"5000", "سارا"}));
    registered << "5000";
    window.gridModel()->refresh();
    EXPECT_EQ(shownCodes(grid), registered);

    typeText(window.findChild<QComboBox*>("DataCombo6")->lineEdit(), QStringLiteral("سارا"));
    EXPECT_EQ(shownCodes(grid), QStringList{"5000"});
}

INSTANTIATE_TEST_SUITE_P(Engines, LookupOnBothEngines, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto& info) {
                             return std::string(info.param == Engine::SQLite ? "SQLite" : "PostgreSQL");
                         });

} // namespace
} // namespace velor::testing
