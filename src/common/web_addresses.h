#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace velor {

// Addresses the answer-capture windows and messages name.
namespace web {
// Setting: the publisher's web site, named in the message about an unreadable workbook.
inline const QString kPublisherSite = QStringLiteral("https://velor.example/");
// Setting: where examinees download the examinee-side program that writes "*.VELOR" answer files.
inline const QString kExamineeProgramDownload = QStringLiteral("https://velor.example/download/velor-examinee.zip");
// Setting: where clinics download the blank answer workbook (the same workbook that
// `velor-cli blank-workbook` writes).
inline const QString kBlankWorkbookDownload = QStringLiteral("https://velor.example/download/velor-answer-sheet.xlsx");
} // namespace web

// Every web address the program uses, in one place. The defaults point at the maker's site; tests
// point the version file at a server of their own.
struct WebAddresses {
    QUrl versionFile;        // one number: the packed version of the newest release
    QUrl installer;          // the newest installer (update window)
    QUrl blankWorkbook;      // the empty answer workbook (file window)
    QUrl discussion;         // help button
    QUrl channel;            // messenger channel with update news
    QUrl programList;        // document listing the maker's programs
    QList<QUrl> bannerPages; // home page and two shop pages, opened one after another

    static WebAddresses defaults()
    {
        const QString site = QStringLiteral("https://velor.example");
        WebAddresses web;
        web.versionFile = QUrl(site + QStringLiteral("/update/version.txt"));
        web.installer = QUrl(site + QStringLiteral("/update/velor-setup.exe"));
        web.blankWorkbook = QUrl(velor::web::kBlankWorkbookDownload);
        web.discussion = QUrl(site + QStringLiteral("/forum/"));
        web.channel = QUrl(site + QStringLiteral("/channel/"));
        web.programList = QUrl(site + QStringLiteral("/download/programs.pdf"));
        web.bannerPages = {QUrl(site + QStringLiteral("/")), QUrl(site + QStringLiteral("/shop/")),
                           QUrl(site + QStringLiteral("/shop/velor/"))};
        return web;
    }
};

} // namespace velor
