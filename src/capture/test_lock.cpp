/*
 * Keeps the clinician's PIN as a hash in the settings and decides whether the test screen locks.
 * Typed text goes through normalizedPin before it is measured, hashed or compared, so a PIN typed
 * with other digit shapes still matches. The length rule sits in newPinProblem alone;
 * setClinicianPin does not apply it. Setting the PIN and choosing the lock both read the stored
 * settings, change one field and save the whole, which keeps the other field.
 */
#include "capture/test_lock.h"

#include "common/digits.h"
#include "storage/settings_store.h"

#include <QByteArray>
#include <algorithm>
#include <sodium.h>

namespace velor::capture {

namespace {

bool sodiumReady()
{
    // sodium_init returns 1 when the library was initialised before, so only a negative result is
    // a failure. The static runs it once.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Wipes a PIN's bytes once they are no longer needed.
void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
}

} // namespace

QString normalizedPin(const QString& typed)
{
    return normalizeDigits(typed.trimmed());
}

QString newPinProblem(const QString& pin, const QString& repeated)
{
    const QString typed = normalizedPin(pin);
    if (typed.size() < kShortestPin)
        return QStringLiteral("رمز درمانگر بايد دست كم %1 نويسه باشد.").arg(kShortestPin);
    if (typed != normalizedPin(repeated))
        return QStringLiteral("رمز و تكرار آن يكسان نيست؛ دوباره وارد كنيد.");
    return QString();
}

bool setClinicianPin(Database& settings, const QString& pin, QString* error)
{
    if (!sodiumReady()) {
        if (error)
            *error = QStringLiteral("کتابخانه رمزنگاري (libsodium) آماده نشد.");
        return false;
    }
    QByteArray typed = normalizedPin(pin).toUtf8();
    char hashed[crypto_pwhash_STRBYTES] = {};
    // Argon2id with the limits meant for a login: a fraction of a second for each check.
    const bool made =
        crypto_pwhash_str_alg(hashed, typed.constData(), quint64(typed.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) == 0;
    // Wiped before the result is looked at, so the failure path clears the PIN too.
    wipe(typed);
    if (!made) {
        if (error)
            *error = QStringLiteral("رمز درمانگر ساخته نشد (حافظه كافي نيست).");
        return false;
    }
    TestLockSettings lock = readTestLock(settings);
    lock.pinHash = QString::fromLatin1(hashed);
    return saveTestLock(settings, lock, error);
}

bool removeClinicianPin(Database& settings, QString* error)
{
    return saveTestLock(settings, TestLockSettings(), error);
}

bool hasClinicianPin(Database& settings)
{
    return !readTestLock(settings).pinHash.isEmpty();
}

bool checkClinicianPin(Database& settings, const QString& typed)
{
    const QByteArray stored = readTestLock(settings).pinHash.toLatin1();
    // A stored string that fills the whole array would leave no room for the closing NUL, so it is
    // refused here, before the copy.
    if (stored.isEmpty() || stored.size() >= qsizetype(crypto_pwhash_STRBYTES) || !sodiumReady())
        return false;
    // The function reads a string of its full length, ended by NUL.
    char hashed[crypto_pwhash_STRBYTES] = {};
    std::copy(stored.begin(), stored.end(), hashed);
    QByteArray pin = normalizedPin(typed).toUtf8();
    const bool right = crypto_pwhash_str_verify(hashed, pin.constData(), quint64(pin.size())) == 0;
    wipe(pin);
    return right;
}

bool testLocks(Database& settings)
{
    const TestLockSettings lock = readTestLock(settings);
    return lock.lockTest && !lock.pinHash.isEmpty();
}

bool chooseTestLock(Database& settings, bool lock, QString* error)
{
    TestLockSettings stored = readTestLock(settings);
    // Only switching the lock on needs a PIN; switching it off goes through without one.
    if (lock && stored.pinHash.isEmpty()) {
        if (error)
            *error = pinNeededText();
        return false;
    }
    stored.lockTest = lock;
    return saveTestLock(settings, stored, error);
}

QString pinNeededText()
{
    return QStringLiteral("براي قفل كردن صفحه آزمون، نخست رمز درمانگر را تعيين كنيد؛ بدون رمز، صفحه قفل شده را "
                          "نمي توان ترك كرد.");
}

int waitAfterWrongPinMs(int wrongTries)
{
    constexpr int kFreeSlips = 2;
    constexpr int kLongestMs = 30'000;
    if (wrongTries <= kFreeSlips)
        return 0;
    // Wrong tries 3, 4, 5 and 6 give 2, 4, 8 and 16 seconds; the seventh would give 32 and is cut
    // to 30. The limit of 5 doublings keeps the shift from overflowing however many tries follow.
    const int doublings = std::min(wrongTries - kFreeSlips - 1, 5);
    return std::min(2000 << doublings, kLongestMs);
}

} // namespace velor::capture
