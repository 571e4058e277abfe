// The blank answer workbook, written with libxlsxwriter.
#include "capture/answer_workbook.h"

#include "content/inventory_content.h"
#include "storage/durable_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <xlsxwriter.h>

namespace velor::capture {

namespace {

// Instructions for the examinee, shown beside the items.
const QStringList kInstructions = {
    QStringLiteral("راهنما"),
    QStringLiteral("در ستون پاسخ (ستون C)، روبروي هر عبارت به آن پاسخ دهيد."),
    QStringLiteral("اگر عبارت درباره شما درست است عدد 1 (بلي) و اگر نادرست است عدد 2 (خير) را بنويسيد."),
    QStringLiteral("به همه عبارت ها پاسخ دهيد؛ خانه اي كه خالي بماند بي پاسخ شمرده مي شود."),
    QStringLiteral("نام برگه، شماره ها، عبارت ها و خانه Z3 را تغيير ندهيد و رديف يا ستوني اضافه يا حذف نكنيد."),
    QStringLiteral("در پايان فايل را با همين نام و قالب ذخيره كنيد و براي روانشناس خود بفرستيد."),
};

// The headings of row 1, then the title and text of the notice for a value other than 1 or 2 in an
// answer cell.
const QString kNumberHeader = QStringLiteral("شماره");
const QString kItemHeader = QStringLiteral("عبارت");
const QString kAnswerHeader = QStringLiteral("پاسخ (1 = بلي، 2 = خير)");
const QString kValidationTitle = QStringLiteral("پاسخ نادرست");
const QString kValidationText = QStringLiteral("فقط عدد 1 (بلي) يا عدد 2 (خير) را وارد كنيد.");

// Rows and columns count from 0, as libxlsxwriter counts them, so row 2 and column 25 give Z3.
constexpr lxw_col_t kNumberColumn = 0;      // A
constexpr lxw_col_t kItemColumn = 1;        // B
constexpr lxw_col_t kAnswerColumn = 2;      // C
constexpr lxw_col_t kInstructionColumn = 4; // E
constexpr lxw_row_t kMarkerRow = 2;         // Z3
constexpr lxw_col_t kMarkerColumn = 25;

// libxlsxwriter copies every string it is given, so these buffers only need to outlive one call.
class Utf8 {
public:
    explicit Utf8(const QString& text) : m_bytes(text.toUtf8()) {}
    // The pointer is valid only while this object lives, so one that is used after the statement
    // needs a named Utf8.
    char* get() { return m_bytes.data(); }

private:
    QByteArray m_bytes;
};

lxw_error writeText(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const QString& text, lxw_format* format)
{
    return worksheet_write_string(sheet, row, column, Utf8(text).get(), format);
}

QString lxwError(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

// Fills the workbook; the first failure of libxlsxwriter is returned.
lxw_error fill(lxw_workbook* book, const InventoryContent& content)
{
    Utf8 name(content.workbookSheet);
    // Checked first because workbook_add_worksheet reports a bad name only as a null pointer,
    // while this gives the reason that ends up in the error text.
    if (const lxw_error invalid = workbook_validate_sheet_name(book, name.get()); invalid != LXW_NO_ERROR)
        return invalid;
    lxw_worksheet* sheet = workbook_add_worksheet(book, name.get());
    if (!sheet)
        return LXW_ERROR_MEMORY_MALLOC_FAILED;
    worksheet_right_to_left(sheet);

    lxw_format* header = workbook_add_format(book);
    format_set_bold(header);
    // Horizontal and vertical alignment are separate properties of a format, so the second call
    // adds to the first.
    format_set_align(header, LXW_ALIGN_CENTER);
    format_set_align(header, LXW_ALIGN_VERTICAL_CENTER);
    format_set_bg_color(header, 0xDDEBF7);
    format_set_border(header, LXW_BORDER_THIN);
    lxw_format* number = workbook_add_format(book);
    format_set_align(number, LXW_ALIGN_CENTER);
    format_set_align(number, LXW_ALIGN_VERTICAL_CENTER);
    format_set_border(number, LXW_BORDER_THIN);
    lxw_format* item = workbook_add_format(book);
    format_set_text_wrap(item);
    format_set_align(item, LXW_ALIGN_VERTICAL_CENTER);
    format_set_border(item, LXW_BORDER_THIN);
    lxw_format* answer = workbook_add_format(book);
    format_set_unlocked(answer); // the only cells an examinee can change
    format_set_align(answer, LXW_ALIGN_CENTER);
    format_set_align(answer, LXW_ALIGN_VERTICAL_CENTER);
    format_set_border(answer, LXW_BORDER_THIN);
    format_set_bg_color(answer, 0xFFF2CC);
    lxw_format* instructionTitle = workbook_add_format(book);
    format_set_bold(instructionTitle);
    format_set_font_size(instructionTitle, 13);
    lxw_format* instruction = workbook_add_format(book);
    format_set_text_wrap(instruction);
    format_set_align(instruction, LXW_ALIGN_VERTICAL_TOP);
    lxw_format* marker = workbook_add_format(book);
    format_set_font_color(marker, LXW_COLOR_GRAY);
    format_set_font_size(marker, 8);

    lxw_error status = LXW_NO_ERROR;
    // Keeps the first error and lets the later calls run, so the returned code names the earliest
    // failure and not one that followed from it.
    auto keep = [&status](lxw_error e) {
        if (status == LXW_NO_ERROR)
            status = e;
    };
    keep(worksheet_set_column(sheet, kNumberColumn, kNumberColumn, 8, nullptr));
    keep(worksheet_set_column(sheet, kItemColumn, kItemColumn, 70, nullptr));
    keep(worksheet_set_column(sheet, kAnswerColumn, kAnswerColumn, 22, nullptr));
    keep(worksheet_set_column(sheet, kInstructionColumn, kInstructionColumn, 60, nullptr));

    keep(writeText(sheet, 0, kNumberColumn, kNumberHeader, header));
    keep(writeText(sheet, 0, kItemColumn, kItemHeader, header));
    keep(writeText(sheet, 0, kAnswerColumn, kAnswerHeader, header));
    for (int i = 1; i <= answers::kItemCount; ++i) {
        // Item 1 goes to index 1, which is sheet row 2, and item 175 to index 175, sheet row 176.
        // This has to match WorkbookLayout::answerCell, which gives C2 and C176.
        const lxw_row_t row = lxw_row_t(i); // item i on row i + 1
        keep(worksheet_write_number(sheet, row, kNumberColumn, i, number));
        keep(writeText(sheet, row, kItemColumn, content.itemText(i), item));
        // A blank cell is written for its format alone: without it the cell would keep the locked
        // default and could not be filled in once the sheet is protected.
        keep(worksheet_write_blank(sheet, row, kAnswerColumn, answer));
    }
    // The instructions share their rows with the header and the first items: six lines fill E1 to
    // E6, the title first.
    for (int i = 0; i < kInstructions.size(); ++i)
        keep(writeText(sheet, lxw_row_t(i), kInstructionColumn, kInstructions[i],
                       i == 0 ? instructionTitle : instruction));
    keep(writeText(sheet, kMarkerRow, kMarkerColumn, content.workbookMarker, marker));

    lxw_data_validation validation = {};
    validation.validate = LXW_VALIDATION_TYPE_INTEGER;
    validation.criteria = LXW_VALIDATION_CRITERIA_BETWEEN;
    validation.minimum_number = 1;
    validation.maximum_number = 2;
    // An emptied answer cell passes the check, since an item may stay unanswered.
    validation.ignore_blank = LXW_VALIDATION_ON;
    // The structure holds bare pointers into these two buffers, so they must live until the range
    // call has returned.
    Utf8 title(kValidationTitle), text(kValidationText);
    validation.error_title = title.get();
    validation.error_message = text.get();
    // Index 1 to 175 means C2 to C176; the header cell is not checked.
    keep(worksheet_data_validation_range(sheet, 1, kAnswerColumn, lxw_row_t(answers::kItemCount), kAnswerColumn,
                                         &validation));

    worksheet_freeze_panes(sheet, 1, 0);
    // No password: the protection only guards the layout against slips, the answers stay editable.
    worksheet_protect(sheet, nullptr, nullptr);
    worksheet_activate(sheet);
    return status;
}

} // namespace

bool writeBlankWorkbook(const QString& path, const InventoryContent& content, QString* error)
{
    // Returns false in every case, so a check can end with return fail(...). A null error pointer
    // is accepted and only the text is lost.
    auto fail = [error](const QString& why) {
        if (error)
            *error = QStringLiteral("فايل خام اكسل ساخته نشد: %1").arg(why);
        return false;
    };
    // fill() asks for the text of each item from 1 to 175, so a shorter list is refused before
    // anything is written.
    if (content.items.size() < answers::kItemCount)
        return fail(QStringLiteral("متن عبارت ها كامل نيست"));
    const QFileInfo target(path);
    if (path.isEmpty() || target.isDir())
        return fail(QStringLiteral("نام فايل درست نيست"));
    if (!target.absoluteDir().exists())
        return fail(QStringLiteral("پوشه %1 وجود ندارد").arg(QDir::toNativeSeparators(target.absolutePath())));

    // Written beside the target under a temporary name, then renamed over it: a failure leaves
    // whatever was there before.
    QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.velor-workbook-XXXXXX.xlsx"));
    if (!temporary.open())
        return fail(temporary.errorString());
    // Opening created the file and fixed its name. It is closed again because libxlsxwriter opens
    // the file itself by that name; the file stays until the QTemporaryFile object is destroyed.
    temporary.close();
    // A temporary file is private to its owner; the workbook is meant to be handed on.
    temporary.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    const QByteArray temporaryName = QFile::encodeName(temporary.fileName());

    lxw_workbook* book = workbook_new(temporaryName.constData());
    if (!book)
        return fail(QStringLiteral("libxlsxwriter"));
    // The result is held back until the workbook has been closed, because returning here would
    // leak it. A fill error is reported ahead of a close error, as it came first.
    const lxw_error filled = fill(book, content);
    const lxw_error closed = workbook_close(book); // frees the workbook in any case
    if (filled != LXW_NO_ERROR)
        return fail(lxwError(filled));
    if (closed != LXW_NO_ERROR)
        return fail(lxwError(closed));
    QString why;
    // On failure the temporary file is still there, and the destructor of its object removes it.
    if (!replaceFile(temporary.fileName(), target.absoluteFilePath(), &why))
        return fail(
            QStringLiteral("نوشتن در %1 ممكن نيست: %2").arg(QDir::toNativeSeparators(target.absoluteFilePath()), why));
    // After the move the temporary name no longer belongs to this object, so its destructor must
    // not try to remove it.
    temporary.setAutoRemove(false);
    return true;
}

} // namespace velor::capture
