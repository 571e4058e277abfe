#pragma once

#include "storage/program_databases.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace velor {

class Database;

namespace profile {

// What the profile page reads and writes in the program folder: the main database (the clinic's
// name and address of its Theme row, the examinee's saved interpretation) and the paragraph library.
class ProfileSources {
public:
    explicit ProfileSources(QString folder);
    ~ProfileSources();

    // Opens (or re-opens) both databases; false with a Persian description when one cannot be opened.
    bool connect(QString* error = nullptr);
    bool isConnected() const { return m_databases.main != nullptr; }
    // Where the examinees are: the clinic's server when server.ini names one, else the main file.
    Database* examinees() const { return m_databases.examinees(); }

    struct ClinicHeader {
        QString name;
        QString address;
    };
    ClinicHeader clinicHeader();

    // IDE.Taf of the examinee; empty when nothing was saved. Nullopt when it could not be read.
    std::optional<QString> savedInterpretation(const QString& code);
    bool saveInterpretation(const QString& code, const QString& text, QString* error = nullptr);

    // Whether the examinee has a row of final scores (nahaee).
    bool hasFinalScores(const QString& code);

    // The clinic as the main window shows it, for reports made without it: the settings database's
    // name, address and contact fields (T1..T6), and the show-logo setting of dasm.skn.
    struct StoredClinic {
        QString name;
        QString address;
        QStringList contacts;
        bool showLogo = false;
    };
    std::optional<StoredClinic> storedClinic(QString* error = nullptr);

    // The stored paragraph of a scale code, as the draft interpretation asks for it.
    std::function<std::optional<QString>(const QString&)> paragraphs();

private:
    QString m_folder;
    ProgramDatabases m_databases;
};

} // namespace profile
} // namespace velor
