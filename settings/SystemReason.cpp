#include "settings/SystemReason.h"

#include <cerrno>
#include <cstring>

namespace settings {

namespace {

struct Reason {
    int Error;
    const char* Text;
};

// The errors of mkdir, stat, open, write, close, chdir and exec on a desktop's folders. The
// guards keep out those that a system's C library does not name.
constexpr Reason kReasons[] = {
    {ENOENT, "aucun fichier ou dossier de ce nom"},
    {EACCES, "permission refusée"},
    {EPERM, "opération non permise"},
    {ENOTDIR, "n'est pas un dossier"},
    {EISDIR, "est un dossier"},
    {EROFS, "système de fichiers en lecture seule"},
    {ENOSPC, "plus de place sur le périphérique"},
#ifdef EDQUOT
    {EDQUOT, "quota de disque dépassé"},
#endif
#ifdef ELOOP
    {ELOOP, "trop de niveaux de liens symboliques"},
#endif
    {ENAMETOOLONG, "nom de fichier trop long"},
    {EEXIST, "le fichier existe"},
    {EIO, "erreur d'entrée-sortie"},
    {EMLINK, "trop de liens"},
    {EFBIG, "fichier trop gros"},
    {EBUSY, "périphérique ou ressource occupé"},
#ifdef ETXTBSY
    {ETXTBSY, "fichier exécutable occupé"},
#endif
    {ENOEXEC, "format de fichier exécutable non reconnu"},
    {E2BIG, "liste d'arguments trop longue"},
    {ENOMEM, "mémoire insuffisante"},
    {EMFILE, "trop de fichiers ouverts"},
    {ENFILE, "trop de fichiers ouverts sur le système"},
    {EINVAL, "argument invalide"},
#ifdef EOVERFLOW
    {EOVERFLOW, "valeur trop grande pour le type de données"},
#endif
};

} // namespace

std::string SystemReason(int error) {
    for (const Reason& reason : kReasons) {
        if (reason.Error == error) {
            return reason.Text;
        }
    }
    return std::strerror(error);
}

} // namespace settings
