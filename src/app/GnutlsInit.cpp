// libcurl's TLS is OpenSSL, yet libcurl.so.4 also brings in GnuTLS through
// librtmp and libldap. GnuTLS initialises itself when it is loaded (its
// random generator, crypto back-ends, system priorities): about 0.9 MB
// resident for a library nothing in this process calls, since RTMP and LDAP
// URLs are never fetched. GnuTLS asks this weak hook whether to skip that
// implicit set-up; its real users (librtmp, libldap) call gnutls_global_init()
// themselves before use, which still works. The hook is exported from the
// executable only (see CMakeLists.txt) rather than set through
// GNUTLS_NO_IMPLICIT_INIT, which child processes would inherit.
extern "C" __attribute__((visibility("default"))) int _gnutls_global_init_skip() // NOLINT(bugprone-reserved-identifier)
{
    return 1;
}
