#pragma once

#include <QByteArray>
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

// Setting: the base address of the online update, with its two resources under it: one number, the
// packed version of the newest release (3.14 is 314), and the newest Debian package under one name
// that never changes, whose signed manifest is published beside it as its address + ".manifest".
inline const QString kUpdateSite = QStringLiteral("https://velor.example");
inline const QString kVersionFilePath = QStringLiteral("/Soft/VELOR/LastVersion.txt");
inline const QString kPackagePath = QStringLiteral("/Soft/VELOR/velor_amd64.deb");
// Setting: the public half of the publisher's Ed25519 release key (base64). Only a package whose
// manifest is signed with its secret half is ever handed to the system's installer; `velor-cli keygen` makes a new
// pair.
inline constexpr char kReleasePublicKey[] = "oSHf+OcK3+B53kL7IVjHRqaSYzwWivj8Bz38v2SVMAo=";

// False for an address that can never work: empty, malformed, or in a domain reserved for
// examples (the placeholders an installation has not replaced).
inline bool isUsableAddress(const QUrl& url)
{
    if (url.isEmpty() || !url.isValid())
        return false;
    if (url.isLocalFile())
        return true;
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return false;
    // Reserved for documentation: such an address is a placeholder, never a real page.
    for (const char* reserved : {"example", "invalid", "example.com", "example.net", "example.org"}) {
        const QString domain = QLatin1String(reserved);
        if (host == domain || host.endsWith(u'.' + domain))
            return false;
    }
    return true;
}
} // namespace web

// Every web address the program uses, in one place. The defaults point at the maker's site; tests
// point the update at a server (and a key) of their own.
struct WebAddresses {
    QUrl versionFile;        // one number: the packed version of the newest release
    QUrl package;            // the newest release's Debian package (download window)
    QByteArray releaseKey;   // the public key the package's manifest must check against
    QUrl blankWorkbook;      // the empty answer workbook (file window)
    QUrl discussion;         // help button
    QUrl channel;            // messenger channel with update news
    QUrl programList;        // document listing the maker's programs
    QList<QUrl> bannerPages; // home page and two shop pages, opened one after another

    // The version file and the package under another base address (a publisher's test server).
    void setUpdateSite(const QString& site)
    {
        versionFile = QUrl(site + web::kVersionFilePath);
        package = QUrl(site + web::kPackagePath);
    }

    static WebAddresses defaults()
    {
        const QString site = QStringLiteral("https://velor.example");
        WebAddresses web;
        web.setUpdateSite(velor::web::kUpdateSite);
        web.releaseKey = QByteArray(velor::web::kReleasePublicKey);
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
