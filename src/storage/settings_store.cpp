/*
 * Carries the clinic's details, the logo flag and the test lock between structs and the text
 * fields of a table's row. Reads take the texts from a TableView; saves build a list of field and
 * text pairs and hand it to writeOneRow, which sets them all and commits once. Yes/no values go
 * out through flagText and come back through flagIsSet. Saving the lock first makes sure its
 * columns exist.
 */
#include "storage/settings_store.h"

#include "common/decimal.h"
#include "storage/database.h"

namespace velor {

namespace {

// Ties a column name to a pointer to the struct member that holds its text, so one loop can serve
// all the fields.
struct ThemeField {
    const char* column;
    QString ClinicDetails::*member;
};

// Both readClinicDetails and saveClinicDetails walk this table; an entry added here is read and
// saved without further code, and a wrong pairing would be wrong in both directions.
const ThemeField kThemeFields[] = {
    {"Name", &ClinicDetails::name},    {"Adress", &ClinicDetails::address}, {"T1", &ClinicDetails::email},
    {"T2", &ClinicDetails::messenger}, {"T3", &ClinicDetails::photos},      {"T4", &ClinicDetails::website},
    {"T5", &ClinicDetails::microblog}, {"T6", &ClinicDetails::phone},       {"T7", &ClinicDetails::codeWord},
};

const QString kShowLogo = QStringLiteral("Ch2");
const QString kPinHash = QStringLiteral("PinHash");
const QString kLockTest = QStringLiteral("LockTest");

// Sets fields of a table's one row, adding the row when the table has none.
bool writeOneRow(Database& db, const QString& table, const QList<QPair<QString, QString>>& fields, QString* error)
{
    TableView row(db, table);
    if (!row.hasRow())
        row.addNew();
    bool ok = true;
    // setValue stands before "&& ok", so the remaining fields are still set after one has failed.
    // The commit below has the opposite order and is skipped after any failure.
    for (const auto& [field, value] : fields)
        ok = row.setValue(field, value) && ok;
    ok = ok && row.commit();
    if (!ok && error)
        *error = row.lastError();
    return ok;
}

} // namespace

ClinicDetails readClinicDetails(Database& db)
{
    const TableView theme(db, QStringLiteral("Theme"));
    ClinicDetails details;
    // Applies the member pointer to this object: the entry for "T6" fills details.phone.
    for (const ThemeField& f : kThemeFields)
        details.*f.member = theme.text(QLatin1String(f.column));
    return details;
}

bool saveClinicDetails(Database& settings, const ClinicDetails& details, QString* error)
{
    QList<QPair<QString, QString>> fields;
    for (const ThemeField& f : kThemeFields)
        fields.append({QLatin1String(f.column), details.*f.member});
    return writeOneRow(settings, QStringLiteral("Theme"), fields, error);
}

bool readShowLogo(Database& norms)
{
    return flagIsSet(TableView(norms, QStringLiteral("Test")).text(kShowLogo));
}

bool saveShowLogo(Database& norms, bool show, QString* error)
{
    return writeOneRow(norms, QStringLiteral("Test"), {{kShowLogo, flagText(show)}}, error);
}

TestLockSettings readTestLock(Database& settings)
{
    const TableView theme(settings, QStringLiteral("Theme"));
    // The values are matched by position, so they must keep the order of the members in
    // TestLockSettings.
    return {theme.text(kPinHash), flagIsSet(theme.text(kLockTest))};
}

bool saveTestLock(Database& settings, const TestLockSettings& lock, QString* error)
{
    // The settings file of an installation older than the lock gains the two fields.
    for (const QString& column : {kPinHash, kLockTest}) {
        // An empty answer means that Theme lacks the column; only then is it added, so later saves
        // pass straight on to the write.
        if (settings.column(QStringLiteral("Theme"), column).isEmpty()) {
            // The column name is put into the statement as text, which works here because it comes
            // from the two constants and not from input.
            if (!settings.exec(QStringLiteral("ALTER TABLE Theme ADD COLUMN %1 TEXT").arg(column))) {
                if (error)
                    *error = settings.lastError();
                return false;
            }
            // The table has just changed, so the remembered schema must go before writeOneRow
            // opens its view and sets the new field.
            settings.forgetSchema();
        }
    }
    return writeOneRow(settings, QStringLiteral("Theme"),
                       {{kPinHash, lock.pinHash}, {kLockTest, flagText(lock.lockTest)}}, error);
}

bool flagIsSet(const QString& stored)
{
    // Trimming and ignoring case make " True " count as set; other text is judged by its leading
    // number, so "1" is set and "0" is not.
    const QString text = stored.trimmed();
    if (text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
        return true;
    return leadingNumber(text) != Decimal();
}

QString flagText(bool set)
{
    return set ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace velor
