/*
 * Gives the decoders of the header's extern list their single home, from addresses to connection
 * start.
 */
#include "records/mail.h"

PLAZA_DECODERS(PlazaMailPerson, PlazaMailAccount, PlazaMailStatus, PlazaMailCard, PlazaMailSection, PlazaMailInbox, PlazaMailAttachment, PlazaMailMessage, PlazaMailThread, PlazaMailThreadResponse, PlazaMailQueued, PlazaMailCancelled, PlazaMailAccounts, PlazaMailDownloadedFile, PlazaGoogleConnectionStart)
