#pragma once

#include "capture/capture_settings.h"

#include <QList>
#include <QUrl>

namespace velor::shell {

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
        // Answer capture keeps this address with its other settings; there is one copy of it.
        web.blankWorkbook = QUrl(capture::settings::kBlankWorkbookDownload);
        web.discussion = QUrl(site + QStringLiteral("/forum/"));
        web.channel = QUrl(site + QStringLiteral("/channel/"));
        web.programList = QUrl(site + QStringLiteral("/download/programs.pdf"));
        web.bannerPages = {QUrl(site + QStringLiteral("/")), QUrl(site + QStringLiteral("/shop/")),
                           QUrl(site + QStringLiteral("/shop/velor/"))};
        return web;
    }
};

} // namespace velor::shell
