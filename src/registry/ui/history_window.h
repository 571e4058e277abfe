#pragma once

#include "widgetkit/services.h"

#include <QDialog>

class QTableWidget;

namespace velor {
class Database;
}

namespace velor::registry {

// An examinee's history from the audit trail, newest first, read only; and the whole trail saved as
// a CSV file. The lookup window opens it for the chosen examinee.
class HistoryWindow : public QDialog {
    Q_OBJECT
public:
    HistoryWindow(const widgetkit::Services& services, Database& examinees, const QString& code, const QString& name,
                  QWidget* parent = nullptr);

    // The rows shown; false (with the message shown) when the trail could not be read.
    bool load();
    QTableWidget* table() const { return m_table; }

private:
    void exportWholeTrail();

    widgetkit::Services m_services;
    Database& m_examinees;
    QString m_code;
    QTableWidget* m_table = nullptr;
};

} // namespace velor::registry
