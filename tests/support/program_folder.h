/*
 * Installs the built-in content into a temporary directory on construction, then gives out paths
 * and open databases inside it.
 */
#pragma once

#include "content/installer.h"
#include "content/inventory_content.h"
#include "storage/database.h"
#include "storage/program_folder.h"
#include "storage/schema.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace velor::testing {

// A complete program folder in a temporary directory, installed from the built-in content.
class ProgramFolder {
public:
    ProgramFolder()
    {
        const InstallReport report = installMissing(path(), InventoryContent::builtIn());
        // gtest's ASSERT macros cannot be used in a constructor, so the test runs on after a
        // failed install.
        EXPECT_TRUE(report.ok()) << report.errors.join(u'\n').toStdString();
    }

    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const { return programPath(path(), relative); }
    QString file(DbFile db) const { return file(schema::fileName(db)); }

    std::unique_ptr<Database> open(DbFile db) const
    {
        QString error;
        auto handle = Database::open(file(db), &error);
        // A failed open marks the test failed but still returns null.
        EXPECT_TRUE(handle) << error.toStdString();
        return handle;
    }

private:
    // Removes the directory when destroyed, so handles from open() should be gone before then.
    QTemporaryDir m_dir;
};

} // namespace velor::testing
