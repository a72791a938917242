/*
 * Gives the huddle records' decoders their single home, matching the header's list.
 */
#include "records/huddle.h"

PLAZA_DECODERS(PlazaHuddleParticipant, PlazaHuddleState, PlazaHuddleIceServer, PlazaHuddleJoined, PlazaHuddleDescription, PlazaHuddleCandidate, PlazaHuddleSignalData, PlazaHuddleSignal, PlazaHuddleList)
