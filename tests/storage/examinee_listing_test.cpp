// The examinee list behind the lookup grid: exact filters, sorting and paging from either end.
#include "storage/examinee_listing.h"
#include "support/examinee_rows.h"

#include <algorithm>

namespace velor::testing {
namespace {

using Column = ExamineeListing::Column;

// Keeps the order of the rows, so comparing the result with a list checks both which examinees
// came back and in what order.
QStringList codesOf(const QList<ListedExaminee>& rows)
{
    QStringList codes;
    for (const ListedExaminee& r : rows)
        codes << r.code;
    return codes;
}

// GoogleTest builds a new fixture object for each test, so rows that one test adds or deletes do
// not reach the next.
struct ListingTest : ::testing::Test {
    ExamineeFolder f;
    void SetUp() override
    {
        // The order of these calls matters: expected lists without a sort follow it, so group C
        // must give 007, 7, 3. The codes 007 and 7 are equal as numbers but not as texts, and the
        // first name of 5 and 7 is the start of the first name of 3.
        f.addExaminee({"5", "علي", "رضايي", "A"});
        f.addExaminee({"007", "مريم", "احمدي", "C"});
        f.addExaminee({"7", "علي", "احمدي", "C"});
        f.addExaminee({"12", "زهرا", "كريمي", "B"});
        f.addExaminee({"3", "علي رضا", "رضايي", "C"});
    }
};

TEST_F(ListingTest, FiltersCompareWholeTexts)
{
    // Each miss is a near one: a group in the wrong case, a first name cut short, a last name with
    // a space after it. A filter that compared numbers, ignored case or trimmed would find rows
    // here.
    const struct {
        Column column;
        QString value;
        QStringList codes;
    } cases[] = {
        {Column::Code, "007", {"007"}},
        {Column::Code, "7", {"7"}},
        {Column::Group, "C", {"007", "7", "3"}},
        {Column::Group, "c", {}},
        {Column::FirstName, "علي", {"5", "7"}},
        {Column::FirstName, "عل", {}},
        {Column::LastName, "احمدي", {"007", "7"}},
        {Column::LastName, "احمدي ", {}},
    };
    for (const auto& c : cases) {
        ExamineeListing listing(*f.main);
        listing.setFilter(c.column, c.value);
        // Counted after the filter is set, because the same total is then handed to rows() and
        // must describe the filtered list.
        const qint64 total = listing.count();
        EXPECT_EQ(total, c.codes.size()) << c.value.toStdString();
        EXPECT_EQ(codesOf(listing.rows(0, 100, total)), c.codes) << c.value.toStdString();
    }
}

TEST_F(ListingTest, NamesMatchWhicheverFormOfYehAndKafTheyWereTypedWith)
{
    // Persian yeh and kaf (ی ک) in the stored names; the fixture's others use the Arabic forms (ي ك).
    f.addExaminee({"20", QStringLiteral("علی"), QStringLiteral("کریمی"), "D"});
    // Examinees 20 and 21 bear the same name in the two spellings, so each spelling used as a
    // filter must find both, besides the rows of the fixture.
    f.addExaminee({"21", QStringLiteral("علي"), QStringLiteral("کريمي"), "D"});
    const struct {
        Column column;
        QString value;
        QStringList codes;
    } cases[] = {
        {Column::FirstName, QStringLiteral("علي"), {"5", "7", "20", "21"}},
        {Column::FirstName, QStringLiteral("علی"), {"5", "7", "20", "21"}},
        {Column::LastName, QStringLiteral("كريمي"), {"12", "20", "21"}},
        {Column::LastName, QStringLiteral("کریمی"), {"12", "20", "21"}},
        {Column::LastName, QStringLiteral("كریمي"), {"12", "20", "21"}},
        {Column::LastName, QStringLiteral("کریم"), {}}, // still whole names only
        {Column::Code, QStringLiteral("20"), {"20"}},
    };
    for (const auto& c : cases) {
        ExamineeListing listing(*f.main);
        listing.setFilter(c.column, c.value);
        const qint64 total = listing.count();
        EXPECT_EQ(total, c.codes.size()) << c.value.toStdString();
        EXPECT_EQ(codesOf(listing.rows(0, 100, total)), c.codes) << c.value.toStdString();
    }
    // The names are shown and kept exactly as they were typed.
    ExamineeListing listing(*f.main);
    listing.setFilter(Column::Code, "20");
    const QList<ListedExaminee> rows = listing.rows(0, 1, 1);
    // Stops the test on a wrong size, since the lines below index the first row.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].firstName, QStringLiteral("علی"));
    EXPECT_EQ(rows[0].lastName, QStringLiteral("کریمی"));

    // A name made of many such letters still matches its all-Arabic and all-Persian spellings.
    const QString longArabic = QString(10, QChar(0x064A)) + QString(2, QChar(0x0643));
    // Each of the 12 letters has two forms, which makes 2^12 = 4096 possible spellings. A filter
    // that listed them all would grow far too long, while one that brings both sides to a single
    // form would not.
    const QString longPersian = QString(10, QChar(0x06CC)) + QString(2, QChar(0x06A9));
    f.addExaminee({"30", longArabic, "x", "E"});
    // The listing still had its filter on code 20. Finding the row with code 30 shows that the new
    // filter took its place instead of being added to it.
    listing.setFilter(Column::FirstName, longPersian);
    EXPECT_EQ(listing.count(), 1);
}

TEST_F(ListingTest, PagesFromEitherEndMatchTheWholeList)
{
    // 37 and 41 share no factor, so the codes are 40 different ones between 100 and 140 in
    // scrambled order: 100, 137, 133 and so on. Names and groups repeat every 5 or 7 rows, which
    // gives the sorts many ties.
    for (int i = 0; i < 40; ++i)
        f.addExaminee({QString::number(100 + (i * 37) % 41), QStringLiteral("نام%1").arg(i % 7),
                       QStringLiteral("فاميل%1").arg(i % 5), QString(QChar(u'A' + i % 7))});
    // Under the last name and group orders many rows are equal. Their order among themselves must
    // still be the same for each page, or a row could come twice and another not at all.
    const struct {
        std::optional<Column> sort;
        bool ascending;
    } orders[] = {{std::nullopt, true},
                  {Column::Code, true},
                  {Column::Code, false},
                  {Column::LastName, true},
                  {Column::Group, false}};
    for (const auto& order : orders) {
        ExamineeListing listing(*f.main);
        listing.setSort(order.sort, order.ascending);
        const qint64 total = listing.count();
        // The 5 rows of the fixture and the 40 added above.
        ASSERT_EQ(total, 45);
        const QStringList whole = codesOf(listing.rows(0, 1000, -1)); // read in one go, from the start
        QStringList paged;
        // Offsets run 0, 6, up to 42, so the eighth and last page holds only 3 rows. These reads
        // get the true total, unlike the one above.
        for (qint64 offset = 0; offset < total; offset += 6)
            paged += codesOf(listing.rows(offset, 6, total));
        EXPECT_EQ(paged, whole);
        // Codes sort as texts, not numbers: 119, 12, 120, and 3 after 140. They are all different,
        // so the order is fully determined and can be checked against std::sort.
        if (order.sort == Column::Code) {
            QStringList sorted = whole;
            std::sort(sorted.begin(), sorted.end());
            if (!order.ascending)
                std::reverse(sorted.begin(), sorted.end());
            EXPECT_EQ(whole, sorted);
        }
    }
    ExamineeListing tableOrder(*f.main);
    // Five rows are asked for at offset 44 of 45, so just one is left. Its code is 100 + 1443 % 41
    // = 108.
    const QList<ListedExaminee> last = tableOrder.rows(44, 5, 45);
    ASSERT_EQ(last.size(), 1);
    EXPECT_EQ(last.first().code, QString::number(100 + (39 * 37) % 41)); // the newest row comes last
}

TEST_F(ListingTest, DistinctNamesComeInPagesAndByPrefix)
{
    ExamineeListing listing(*f.main);
    const QStringList all = listing.distinctValues(Column::FirstName, QString(), 100);
    EXPECT_EQ(all, (QStringList{"زهرا", "علي", "علي رضا", "مريم"}));
    // The next call passes the last name of this page as the starting point and gets the two names
    // after it. The starting name itself is left out, so pages join without a repeat.
    EXPECT_EQ(listing.distinctValues(Column::FirstName, QString(), 2), (QStringList{"زهرا", "علي"}));
    EXPECT_EQ(listing.distinctValues(Column::FirstName, QString(), 2, "علي"), (QStringList{"علي رضا", "مريم"}));
    EXPECT_EQ(listing.distinctValues(Column::FirstName, "عل", 10), (QStringList{"علي", "علي رضا"}));
    EXPECT_EQ(listing.distinctValues(Column::LastName, "رض", 10), QStringList{"رضايي"});
}

TEST_F(ListingTest, DistinctNamesSkipRepeatsEmptiesAndMissingNames)
{
    // Names repeated many times over, empty and missing ones among them: each name comes once, in
    // order, whichever page, prefix or starting point is asked for.
    const QStringList pool{"علي", "", "علي رضا", "مريم", "عليرضا", "زهرا", "مريم", "علي"};
    // Clears the rows of the fixture so that the expected names can be worked out from the pool
    // alone.
    f.sql(QStringLiteral("DELETE FROM IDE"));
    ASSERT_TRUE(f.main->transaction());
    QSqlQuery insert(f.main->handle());
    insert.prepare(QStringLiteral("INSERT INTO IDE (Code, FName) VALUES (?, ?)"));
    // The pool's 8 entries take turns, and each ninth row (8, 17, 26) gets NULL instead. As 8 and
    // 9 share no factor, the NULLs fall on different entries and no name is lost to them.
    for (int i = 0; i < 600; ++i) {
        insert.addBindValue(QString::number(i));
        insert.addBindValue(i % 9 == 8 ? QVariant() : QVariant(pool[i % pool.size()]));
        ASSERT_TRUE(insert.exec());
    }
    ASSERT_TRUE(f.main->commit());
    QStringList names = pool;
    names.removeAll(QString());
    names.removeDuplicates();
    // Compares UTF-8 bytes, the order the listing is expected to give. The name with a space
    // therefore comes before the same letters written together.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });

    const struct {
        QString prefix;
        QString after;
        int limit;
    } cases[] = {{"", "", 100},      {"", "", 2},    {"", "علي", 100}, {"", "علي", 1},   {"عل", "", 100},
                 {"عل", "علي", 100}, {"م", "", 100}, {"ن", "", 100},   {"", "مريم", 100}};
    ExamineeListing listing(*f.main);
    for (const auto& c : cases) {
        SCOPED_TRACE((c.prefix + " | " + c.after + " | " + QString::number(c.limit)).toStdString());
        // Works out the answer by a plain walk over the sorted names. The limit is applied last,
        // after prefix and starting point, and the starting point is exclusive.
        QStringList expected;
        for (const QString& name : names) {
            if (name.startsWith(c.prefix) && (c.after.isEmpty() || name.toUtf8() > c.after.toUtf8()))
                expected << name;
        }
        expected = expected.mid(0, c.limit);
        EXPECT_EQ(listing.distinctValues(Column::FirstName, c.prefix, c.limit, c.after), expected);
    }
}

} // namespace
} // namespace velor::testing
