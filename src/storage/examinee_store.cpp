#include "storage/examinee_store.h"

#include "storage/database.h"

#include <QSqlError>
#include <QSqlQuery>

namespace velor {

namespace {

const QStringList kPersonFields = {"Code", "FName", "LName", "Sen",   "Date",    "Time",
                                   "Group", "Taahol", "Jens", "Tahsil", "admition"};

QString textAt(const QSqlQuery& q, int index)
{
    const QVariant v = q.value(index);
    return v.isNull() ? QString() : v.toString();
}

void readPerson(const QSqlQuery& q, int first, Demographics* p)
{
    QString* fields[] = {&p->code,  &p->firstName, &p->lastName, &p->age,       &p->date,     &p->time,
                         &p->group, &p->marital,   &p->gender,   &p->education, &p->inpatient};
    for (int i = 0; i < int(std::size(fields)); ++i)
        *fields[i] = textAt(q, first + i);
}

QString quotedList(const QString& prefix, const QStringList& names)
{
    QStringList out;
    for (const QString& n : names)
        out << prefix + quoteIdentifier(n);
    return out.join(u',');
}

QStringList itemNames(int first, int last)
{
    QStringList names;
    for (int i = first; i <= last; ++i)
        names << QString::number(i);
    return names;
}

// IDE joined with the first Answer and B2 row of the same code; answers follow the person fields.
QString examineeSelect(const QString& where)
{
    return QStringLiteral("SELECT %1, %2, %3 FROM IDE i "
                          "LEFT JOIN Answer a ON a.rowid = (SELECT rowid FROM Answer WHERE Code = i.Code ORDER BY rowid LIMIT 1) "
                          "LEFT JOIN B2 b ON b.rowid = (SELECT rowid FROM B2 WHERE Code = i.Code ORDER BY rowid LIMIT 1)"
                          "%4 ORDER BY i.rowid")
        .arg(quotedList("i.", kPersonFields), quotedList("a.", itemNames(1, 100)), quotedList("b.", itemNames(101, 175)),
             where);
}

void readRecord(const QSqlQuery& q, ExamineeRecord* record)
{
    readPerson(q, 0, &record->person);
    const int first = int(kPersonFields.size());
    for (int i = 0; i < 175; ++i)
        record->answers[size_t(i)] = textAt(q, first + i);
}

} // namespace

std::optional<ExamineeRecord> loadExaminee(Database& main, const QString& code)
{
    QSqlQuery q(main.handle());
    q.setForwardOnly(true);
    q.prepare(examineeSelect(QStringLiteral(" WHERE i.Code = ?")) + QStringLiteral(" LIMIT 1"));
    q.addBindValue(code);
    if (!q.exec() || !q.next())
        return std::nullopt;
    ExamineeRecord record;
    readRecord(q, &record);
    return record;
}

bool forEachExaminee(Database& main, const std::function<bool(const ExamineeRecord&)>& visit, QString* error)
{
    QSqlQuery q(main.handle());
    q.setForwardOnly(true);
    if (!q.exec(examineeSelect(QString()))) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    ExamineeRecord record;
    while (q.next()) {
        readRecord(q, &record);
        if (!visit(record))
            break;
    }
    return true;
}

struct FinalScoreWriter::Statements {
    QSqlQuery find;
    QSqlQuery update;
    QSqlQuery insert;
    explicit Statements(QSqlDatabase& db) : find(db), update(db), insert(db) {}
};

FinalScoreWriter::FinalScoreWriter(Database& main, const QStringList& columns)
    : m_statements(std::make_unique<Statements>(main.handle()))
{
    QStringList quoted;
    for (const QString& c : columns)
        quoted << quoteIdentifier(c);
    const QStringList marks(columns.size(), QStringLiteral("?"));
    m_statements->find.prepare(QStringLiteral("SELECT rowid FROM nahaee WHERE Code = ? ORDER BY rowid LIMIT 1"));
    m_statements->update.prepare(
        QStringLiteral("UPDATE nahaee SET %1 = ? WHERE rowid = ?").arg(quoted.join(QStringLiteral(" = ?, "))));
    m_statements->insert.prepare(
        QStringLiteral("INSERT INTO nahaee (%1) VALUES (%2)").arg(quoted.join(u','), marks.join(u',')));
}

FinalScoreWriter::~FinalScoreWriter() = default;

bool FinalScoreWriter::save(const QString& code, const QStringList& values, QString* error)
{
    QSqlQuery& find = m_statements->find;
    find.addBindValue(code);
    if (!find.exec()) {
        if (error)
            *error = find.lastError().text();
        return false;
    }
    const bool exists = find.next();
    const qint64 rowid = exists ? find.value(0).toLongLong() : 0;
    find.finish();
    QSqlQuery& write = exists ? m_statements->update : m_statements->insert;
    for (const QString& v : values)
        write.addBindValue(v);
    if (exists)
        write.addBindValue(rowid);
    if (!write.exec()) {
        if (error)
            *error = write.lastError().text();
        return false;
    }
    return true;
}

bool saveFinalScores(Database& main, const QString& code, const FinalScoreRow& row, QString* error)
{
    QStringList columns, values;
    for (const auto& [column, value] : row) {
        columns << column;
        values << value;
    }
    FinalScoreWriter writer(main, columns);
    return writer.save(code, values, error);
}

bool saveDemographics(Database& main, const Demographics& p, QString* error)
{
    TableView ide(main, QStringLiteral("IDE"));
    ide.filter(QStringLiteral("Code"), p.code);
    if (!ide.hasRow()) {
        if (error)
            *error = QStringLiteral("no examinee %1").arg(p.code);
        return false;
    }
    const QList<QPair<QString, QString>> fields = {
        {"FName", p.firstName}, {"LName", p.lastName}, {"Sen", p.age},         {"Date", p.date},
        {"Time", p.time},       {"Taahol", p.marital}, {"Jens", p.gender},     {"Tahsil", p.education},
        {"admition", p.inpatient},
    };
    for (const auto& [field, value] : fields)
        ide.setValue(field, value);
    const bool ok = ide.commit();
    if (!ok && error)
        *error = ide.lastError();
    return ok;
}

} // namespace velor
