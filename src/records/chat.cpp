/*
 * Lists the eleven chat types the header names in PLAZA_EXTERN_DECODERS.
 */
#include "records/chat.h"

PLAZA_DECODERS(PlazaRoomSettings, PlazaRoom, PlazaReaction, PlazaAttachment, PlazaMessage, PlazaMessagePage, PlazaMessageSearchHit, PlazaMessageSearch, PlazaChatPerson, PlazaGif, PlazaGifSearch)
