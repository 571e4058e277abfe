// The C libraries behind a few features - libzip (Word documents, workbooks), libxlsxwriter (the
// blank answer workbook) and libsodium (signatures of downloaded installers) - are loaded when one
// of their functions is first called, not when the program starts: loading them with their own
// libraries (OpenSSL's libcrypto among them) and binding their symbols took about 2 ms of every
// start. Each function the program calls is defined here with the library's own declaration and
// hands the call to the library's function of the same name; a function not listed here fails the
// link, so a new use adds its line below. A process that links a library itself (the tests'
// fixtures do) reaches the same loaded copy through these.
#include <QtGlobal>
#include <dlfcn.h>
#include <sodium.h>
#include <xlsxwriter.h>
#include <zip.h>

namespace {

// Opens one shared library and returns its handle, or ends the process. RTLD_NOW resolves the
// library's own symbols during this call, so a broken dependency shows up here and not in the
// middle of some later operation. RTLD_LOCAL keeps its symbols out of the global scope, so other
// code reaches them through the handle and not by name. The handle is not closed anywhere in this
// code, which the function pointers kept by the forwarding functions depend on: after a dlclose
// they could point into unmapped memory.
void* loaded(const char* file)
{
    // Loading one the first time is safe from any thread: each is a function's static.
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    // The same end as a library missing at start would have been: the installation is broken.
    if (!library)
        qFatal("%s", dlerror());
    // Not null, since qFatal does not return. The callers therefore pass the handle on without a
    // check of their own.
    return library;
}

void* libzip()
{
    // The name has no slash, so the system's usual library search finds the file. The number at
    // the end is the library's binary interface version and has to agree with the header included
    // above. The compiler cannot check that, because the name is only a string: when the build
    // moves to headers of another interface version, this string must be changed by hand, or calls
    // would go through declarations that do not fit the loaded code. The same holds for the two
    // libraries below.
    static void* const library = loaded("libzip.so.4");
    return library;
}

void* libxlsxwriter()
{
    // The one static handle serves every forwarded function of this library. Workbooks, worksheets
    // and formats made by one call are thus handed back to the same loaded copy in the next.
    static void* const library = loaded("libxlsxwriter.so.4");
    return library;
}

// Loading the library does not initialise it. sodium_init is forwarded like any other function, so
// calling it before the rest remains the caller's duty. Its effect lasts for later calls because
// they all reach the same loaded copy, whose internal state stays in place for the life of the
// process.
void* libsodium()
{
    static void* const library = loaded("libsodium.so.23");
    return library;
}

// Looks up one function by name in an opened library, or ends the process. The lookup happens at
// the first call of each forwarding function, so a name that the installed library lacks goes
// unnoticed until that function is used, even though the library itself loaded well. A test that
// only loads the library would not show it.
void* found(void* library, const char* name)
{
    // The search must start from the library's handle. The forwarding functions carry the same
    // names, so a search through the global scope could return the forwarding function itself,
    // which would then call itself without end.
    void* function = dlsym(library, name);
    if (!function)
        qFatal("%s", dlerror());
    // An untyped address: the macro below casts it to the function's declared type, and nothing at
    // run time checks that the two fit.
    return function;
}

} // namespace

// Defines one forwarding function. For zip_close it gives `extern "C" int zip_close(zip_t *a)`,
// whose static pointer is set once from found(libzip(), "zip_close") and then called with (a).
// decltype takes the pointer type from the declaration in the library's header, and C linkage
// allows no overloads, so a line whose parameters differ from the header does not compile.
// Parameters and arguments each come in their own parentheses, which lets their commas pass as one
// macro argument. The return also serves void functions, as C++ allows returning a void call.
#define VELOR_DEFERRED(library, result, name, parameters, arguments)                                                   \
    extern "C" result name parameters                                                                                  \
    {                                                                                                                  \
        static const auto function = reinterpret_cast<decltype(&name)>(found(library(), #name));                       \
        return function arguments;                                                                                     \
    }

// clang-format off
// libzip
VELOR_DEFERRED(libzip, int, zip_close, (zip_t *a), (a))
VELOR_DEFERRED(libzip, void, zip_discard, (zip_t *a), (a))
VELOR_DEFERRED(libzip, void, zip_error_fini, (zip_error_t *a), (a))
VELOR_DEFERRED(libzip, void, zip_error_init, (zip_error_t *a), (a))
VELOR_DEFERRED(libzip, void, zip_error_init_with_code, (zip_error_t *a, int b), (a, b))
VELOR_DEFERRED(libzip, const char *, zip_error_strerror, (zip_error_t *a), (a))
VELOR_DEFERRED(libzip, int, zip_fclose, (zip_file_t *a), (a))
VELOR_DEFERRED(libzip, zip_int64_t, zip_file_add, (zip_t *a, const char *b, zip_source_t *c, zip_flags_t d), (a, b, c, d))
VELOR_DEFERRED(libzip, const char *, zip_file_strerror, (zip_file_t *a), (a))
VELOR_DEFERRED(libzip, zip_file_t *, zip_fopen_index, (zip_t *a, zip_uint64_t b, zip_flags_t c), (a, b, c))
VELOR_DEFERRED(libzip, zip_int64_t, zip_fread, (zip_file_t *a, void *b, zip_uint64_t c), (a, b, c))
VELOR_DEFERRED(libzip, const char *, zip_get_name, (zip_t *a, zip_uint64_t b, zip_flags_t c), (a, b, c))
VELOR_DEFERRED(libzip, zip_int64_t, zip_get_num_entries, (zip_t *a, zip_flags_t b), (a, b))
VELOR_DEFERRED(libzip, zip_t *, zip_open, (const char *a, int b, int *c), (a, b, c))
VELOR_DEFERRED(libzip, zip_t *, zip_open_from_source, (zip_source_t *a, int b, zip_error_t *c), (a, b, c))
VELOR_DEFERRED(libzip, int, zip_set_file_compression, (zip_t *a, zip_uint64_t b, zip_int32_t c, zip_uint32_t d), (a, b, c, d))
VELOR_DEFERRED(libzip, zip_source_t *, zip_source_buffer, (zip_t *a, const void *b, zip_uint64_t c, int d), (a, b, c, d))
VELOR_DEFERRED(libzip, zip_source_t *, zip_source_buffer_create, (const void *a, zip_uint64_t b, int c, zip_error_t *d), (a, b, c, d))
VELOR_DEFERRED(libzip, int, zip_source_close, (zip_source_t *a), (a))
VELOR_DEFERRED(libzip, zip_error_t *, zip_source_error, (zip_source_t *a), (a))
VELOR_DEFERRED(libzip, void, zip_source_free, (zip_source_t *a), (a))
VELOR_DEFERRED(libzip, void, zip_source_keep, (zip_source_t *a), (a))
VELOR_DEFERRED(libzip, int, zip_source_open, (zip_source_t *a), (a))
VELOR_DEFERRED(libzip, zip_int64_t, zip_source_read, (zip_source_t *a, void *b, zip_uint64_t c), (a, b, c))
VELOR_DEFERRED(libzip, int, zip_source_stat, (zip_source_t *a, zip_stat_t *b), (a, b))
VELOR_DEFERRED(libzip, int, zip_stat_index, (zip_t *a, zip_uint64_t b, zip_flags_t c, zip_stat_t *d), (a, b, c, d))
VELOR_DEFERRED(libzip, void, zip_stat_init, (zip_stat_t *a), (a))
VELOR_DEFERRED(libzip, const char *, zip_strerror, (zip_t *a), (a))
// libxlsxwriter
VELOR_DEFERRED(libxlsxwriter, void, format_set_align, (lxw_format *a, uint8_t b), (a, b))
VELOR_DEFERRED(libxlsxwriter, void, format_set_bg_color, (lxw_format *a, lxw_color_t b), (a, b))
VELOR_DEFERRED(libxlsxwriter, void, format_set_bold, (lxw_format *a), (a))
VELOR_DEFERRED(libxlsxwriter, void, format_set_border, (lxw_format *a, uint8_t b), (a, b))
VELOR_DEFERRED(libxlsxwriter, void, format_set_font_color, (lxw_format *a, lxw_color_t b), (a, b))
VELOR_DEFERRED(libxlsxwriter, void, format_set_font_size, (lxw_format *a, double b), (a, b))
VELOR_DEFERRED(libxlsxwriter, void, format_set_text_wrap, (lxw_format *a), (a))
VELOR_DEFERRED(libxlsxwriter, void, format_set_unlocked, (lxw_format *a), (a))
VELOR_DEFERRED(libxlsxwriter, char *, lxw_strerror, (lxw_error a), (a))
VELOR_DEFERRED(libxlsxwriter, lxw_format *, workbook_add_format, (lxw_workbook *a), (a))
VELOR_DEFERRED(libxlsxwriter, lxw_worksheet *, workbook_add_worksheet, (lxw_workbook *a, const char *b), (a, b))
VELOR_DEFERRED(libxlsxwriter, lxw_error, workbook_close, (lxw_workbook *a), (a))
VELOR_DEFERRED(libxlsxwriter, lxw_workbook *, workbook_new, (const char *a), (a))
VELOR_DEFERRED(libxlsxwriter, lxw_error, workbook_validate_sheet_name, (lxw_workbook *a, const char *b), (a, b))
VELOR_DEFERRED(libxlsxwriter, void, worksheet_activate, (lxw_worksheet *a), (a))
VELOR_DEFERRED(libxlsxwriter, lxw_error, worksheet_data_validation_range, (lxw_worksheet *a, lxw_row_t b, lxw_col_t c, lxw_row_t d, lxw_col_t e, lxw_data_validation *f), (a, b, c, d, e, f))
VELOR_DEFERRED(libxlsxwriter, void, worksheet_freeze_panes, (lxw_worksheet *a, lxw_row_t b, lxw_col_t c), (a, b, c))
VELOR_DEFERRED(libxlsxwriter, void, worksheet_protect, (lxw_worksheet *a, const char *b, lxw_protection *c), (a, b, c))
VELOR_DEFERRED(libxlsxwriter, void, worksheet_right_to_left, (lxw_worksheet *a), (a))
VELOR_DEFERRED(libxlsxwriter, lxw_error, worksheet_set_column, (lxw_worksheet *a, lxw_col_t b, lxw_col_t c, double d, lxw_format *e), (a, b, c, d, e))
VELOR_DEFERRED(libxlsxwriter, lxw_error, worksheet_write_blank, (lxw_worksheet *a, lxw_row_t b, lxw_col_t c, lxw_format *d), (a, b, c, d))
VELOR_DEFERRED(libxlsxwriter, lxw_error, worksheet_write_number, (lxw_worksheet *a, lxw_row_t b, lxw_col_t c, double d, lxw_format *e), (a, b, c, d, e))
VELOR_DEFERRED(libxlsxwriter, lxw_error, worksheet_write_string, (lxw_worksheet *a, lxw_row_t b, lxw_col_t c, const char *d, lxw_format *e), (a, b, c, d, e))
// libsodium
VELOR_DEFERRED(libsodium, int, crypto_sign_detached, (unsigned char *a, long long unsigned int *b, const unsigned char *c, long long unsigned int d, const unsigned char *e), (a, b, c, d, e))
VELOR_DEFERRED(libsodium, int, crypto_sign_ed25519_sk_to_pk, (unsigned char *a, const unsigned char *b), (a, b))
VELOR_DEFERRED(libsodium, int, crypto_sign_keypair, (unsigned char *a, unsigned char *b), (a, b))
VELOR_DEFERRED(libsodium, int, crypto_sign_verify_detached, (const unsigned char *a, const unsigned char *b, long long unsigned int c, const unsigned char *d), (a, b, c, d))
VELOR_DEFERRED(libsodium, int, crypto_generichash, (unsigned char *a, size_t b, const unsigned char *c, unsigned long long d, const unsigned char *e, size_t f), (a, b, c, d, e, f))
VELOR_DEFERRED(libsodium, int, crypto_generichash_init, (crypto_generichash_state *a, const unsigned char *b, const size_t c, const size_t d), (a, b, c, d))
VELOR_DEFERRED(libsodium, int, crypto_generichash_update, (crypto_generichash_state *a, const unsigned char *b, unsigned long long c), (a, b, c))
VELOR_DEFERRED(libsodium, int, crypto_generichash_final, (crypto_generichash_state *a, unsigned char *b, const size_t c), (a, b, c))
VELOR_DEFERRED(libsodium, int, crypto_hash_sha256_init, (crypto_hash_sha256_state *a), (a))
VELOR_DEFERRED(libsodium, int, crypto_hash_sha256_update, (crypto_hash_sha256_state *a, const unsigned char *b, unsigned long long c), (a, b, c))
VELOR_DEFERRED(libsodium, int, crypto_hash_sha256_final, (crypto_hash_sha256_state *a, unsigned char *b), (a, b))
VELOR_DEFERRED(libsodium, int, crypto_kdf_derive_from_key, (unsigned char *a, size_t b, uint64_t c, const char d[crypto_kdf_CONTEXTBYTES], const unsigned char e[crypto_kdf_KEYBYTES]), (a, b, c, d, e))
VELOR_DEFERRED(libsodium, int, crypto_pwhash, (unsigned char *const a, unsigned long long b, const char *const c, unsigned long long d, const unsigned char *const e, unsigned long long f, size_t g, int h), (a, b, c, d, e, f, g, h))
VELOR_DEFERRED(libsodium, int, crypto_pwhash_str_alg, (char a[crypto_pwhash_STRBYTES], const char *const b, unsigned long long c, unsigned long long d, size_t e, int f), (a, b, c, d, e, f))
VELOR_DEFERRED(libsodium, int, crypto_pwhash_str_verify, (const char a[crypto_pwhash_STRBYTES], const char *const b, unsigned long long c), (a, b, c))
VELOR_DEFERRED(libsodium, int, crypto_secretstream_xchacha20poly1305_init_pull, (crypto_secretstream_xchacha20poly1305_state *a, const unsigned char b[crypto_secretstream_xchacha20poly1305_HEADERBYTES], const unsigned char c[crypto_secretstream_xchacha20poly1305_KEYBYTES]), (a, b, c))
VELOR_DEFERRED(libsodium, int, crypto_secretstream_xchacha20poly1305_init_push, (crypto_secretstream_xchacha20poly1305_state *a, unsigned char b[crypto_secretstream_xchacha20poly1305_HEADERBYTES], const unsigned char c[crypto_secretstream_xchacha20poly1305_KEYBYTES]), (a, b, c))
VELOR_DEFERRED(libsodium, int, crypto_secretstream_xchacha20poly1305_pull, (crypto_secretstream_xchacha20poly1305_state *a, unsigned char *b, unsigned long long *c, unsigned char *d, const unsigned char *e, unsigned long long f, const unsigned char *g, unsigned long long h), (a, b, c, d, e, f, g, h))
VELOR_DEFERRED(libsodium, int, crypto_secretstream_xchacha20poly1305_push, (crypto_secretstream_xchacha20poly1305_state *a, unsigned char *b, unsigned long long *c, const unsigned char *d, unsigned long long e, const unsigned char *f, unsigned long long g, unsigned char h), (a, b, c, d, e, f, g, h))
VELOR_DEFERRED(libsodium, void, randombytes_buf, (void *const a, const size_t b), (a, b))
VELOR_DEFERRED(libsodium, int, sodium_memcmp, (const void *const a, const void *const b, size_t c), (a, b, c))
VELOR_DEFERRED(libsodium, int, sodium_init, (), ())
VELOR_DEFERRED(libsodium, void, sodium_memzero, (void *const a, const size_t b), (a, b))
// clang-format on
