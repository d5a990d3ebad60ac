// The reasons that the launcher and the saver put after a path that a system call refused:
// French for the errors that calls on folders, files and programs meet, the system's own text
// for any other.

#include "settings/SystemReason.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>

namespace {

using settings::SystemReason;

struct ReasonCase {
    int Error;
    const char* Name;
    const char* Text;
};

// What mkdir, stat, open, write, close, chdir and exec give on a desktop's folders.
constexpr ReasonCase kReasons[] = {
    {ENOENT, "ENOENT", "aucun fichier ou dossier de ce nom"},
    {EACCES, "EACCES", "permission refusée"},
    {EPERM, "EPERM", "opération non permise"},
    {ENOTDIR, "ENOTDIR", "n'est pas un dossier"},
    {EISDIR, "EISDIR", "est un dossier"},
    {EROFS, "EROFS", "système de fichiers en lecture seule"},
    {ENOSPC, "ENOSPC", "plus de place sur le périphérique"},
#ifdef EDQUOT // not a code of every system's C library
    {EDQUOT, "EDQUOT", "quota de disque dépassé"},
#endif
    {ELOOP, "ELOOP", "trop de niveaux de liens symboliques"},
    {ENAMETOOLONG, "ENAMETOOLONG", "nom de fichier trop long"},
    {EEXIST, "EEXIST", "le fichier existe"},
    {EIO, "EIO", "erreur d'entrée-sortie"},
    {EMLINK, "EMLINK", "trop de liens"},
    {EFBIG, "EFBIG", "fichier trop gros"},
    {EBUSY, "EBUSY", "périphérique ou ressource occupé"},
    {ETXTBSY, "ETXTBSY", "fichier exécutable occupé"},
    {ENOEXEC, "ENOEXEC", "format de fichier exécutable non reconnu"},
    {E2BIG, "E2BIG", "liste d'arguments trop longue"},
    {ENOMEM, "ENOMEM", "mémoire insuffisante"},
    {EMFILE, "EMFILE", "trop de fichiers ouverts"},
    {ENFILE, "ENFILE", "trop de fichiers ouverts sur le système"},
    {EINVAL, "EINVAL", "argument invalide"},
    {EOVERFLOW, "EOVERFLOW", "valeur trop grande pour le type de données"},
};

TEST(SystemReason, GivesTheFrenchTextOfEachErrorThatTheProgramsMeet) {
    std::set<std::string> seen;
    for (const ReasonCase& c : kReasons) {
        const std::string reason = SystemReason(c.Error);
        EXPECT_EQ(reason, c.Text) << c.Name;
        // Never the system's own text (English in the tests' C locale), and put after "path : "
        // as it is: no capital, no full stop.
        EXPECT_NE(reason, std::strerror(c.Error)) << c.Name;
        EXPECT_FALSE(reason.empty() || std::isupper(static_cast<unsigned char>(reason.front())))
            << c.Name;
        EXPECT_NE(reason.back(), '.') << c.Name;
        EXPECT_TRUE(seen.insert(reason).second) << c.Name << " has the text of another error";
    }
}

// An error outside the table still says something: the system's text, not an empty reason.
TEST(SystemReason, KeepsTheSystemTextForOtherErrors) {
    for (const int error : {ECHILD, ECONNREFUSED, EPIPE, 0, 100000}) {
        // Copied first: the system's text for an unknown error lives in a buffer that the next
        // call of strerror (SystemReason's own) frees.
        const std::string system = std::strerror(error);
        EXPECT_EQ(SystemReason(error), system) << "errno " << error;
        EXPECT_FALSE(SystemReason(error).empty()) << "errno " << error;
    }
}

} // namespace
