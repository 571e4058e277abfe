#pragma once

#include "storage/examinee_listing.h"
#include "widgetkit/services.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QCompleter;
class QLineEdit;
class QPushButton;
class QStringListModel;
class QTableView;

namespace velor {
class Database;
}

namespace velor::registry {

class ExamineeTableModel;
class NameListModel;

// Finds a forgotten examinee code by browsing or filtering the registered examinees, and
// deletes an examinee by code. The main window opens it modally:
//
//     registry::LookupWindow lookup(services, this);
//     lookup.run();
class LookupWindow : public QDialog {
    Q_OBJECT
public:
    explicit LookupWindow(const widgetkit::Services& services, QWidget* parent = nullptr);
    ~LookupWindow() override;

    // Shows the window modally. When the main database cannot be opened it says so and returns
    // QDialog::Rejected without showing anything.
    int run();
    // False when the main database could not be opened (the window then shows nothing).
    bool isReady() const { return m_main != nullptr; }

    ExamineeTableModel* gridModel() const { return m_model; }

private:
    void buildWindow();
    void filterByGroup(const QString& group);
    void filterByFirstName(const QString& name);
    void filterByLastName(const QString& name);
    void updateCompletions(QCompleter* completer, ExamineeListing::Column column, const QString& prefix);
    void showAll();
    void selectNewest();
    void deleteExaminee();
    void showHistory();
    void reportUnreadable();

    widgetkit::Services m_services;
    std::unique_ptr<Database> m_main; // the examinees: the server or the main file
    QString m_openError;
    std::unique_ptr<ExamineeListing> m_completions;
    ExamineeTableModel* m_model = nullptr;
    NameListModel* m_firstNames = nullptr;
    NameListModel* m_lastNames = nullptr;

    QTableView* m_grid = nullptr;
    QComboBox* m_firstNameBox = nullptr;
    QComboBox* m_lastNameBox = nullptr;
    QComboBox* m_groupBox = nullptr;
    QLineEdit* m_codeBox = nullptr;
    QPushButton* m_historyButton = nullptr;
};

} // namespace velor::registry
