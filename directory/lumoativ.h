#pragma once
// Business activities given to subscribers. The list is also the subscriber
// form's picker (select mode).
void BROWSELUMOATIV();
void UPDATELUMOATIV();
