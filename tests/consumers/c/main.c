/* Calls the installed library's C exports from C, built with the flags
 * pkg-config gives for pellora2. Exits 0 when every result is the expected
 * one. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <pellora/pellora.h>
#include <pellora/version.h>

/* Failures are counted rather than ending the program, so one run reports every broken call. The
   count decides the exit status. */
static int failures = 0;

static void expect(int ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "c_consumer: %s\n", what);
    ++failures;
  }
}

int main(void) {
  WikiConfig config;
  SessionIdRecord record;
  /* Room for the 40 hex digits of the encrypted text below and a terminator; plain needs 17 bytes. */
  char hex[64];
  char plain[32];
  char* html;
  int32_t size;
  const char* page = "||a||b||\n  * item";

  /* Zeroing first leaves every text empty and every switch off, except what is set next. */
  memset(&config, 0, sizeof config);
  strcpy(config.ServerName, "wiki.example.org");
  strcpy(config.IconPath, "images/");
  /* Comes before the calls that take no configuration argument, since those work with the one
     given here. */
  expect(InitWikiPage(&config) == 0, "InitWikiPage");

  /* Ask for the size, then convert into a buffer of that size. */
  size = WikiToHtmlSized(page, "cell", NULL, NULL, 0);
  expect(size > 0, "WikiToHtmlSized size");
  /* The returned size leaves out the terminator, so both the buffer and the size passed with it
     are one larger. */
  html = malloc((size_t)size + 1);
  if (html == NULL) return 2;
  expect(WikiToHtmlSized(page, "cell", NULL, html, (size_t)size + 1) == size, "WikiToHtmlSized");
  expect(strlen(html) == (size_t)size, "WikiToHtmlSized length");
  expect(strstr(html, "<td Class=\"cell\">a</td>") != NULL, "table cell");
  expect(strstr(html, "<li>item</li>") != NULL, "list item");
  /* The buffer is the caller's own, from malloc above, and is released before html is used again. */
  free(html);

  expect(AESEncrypt("Two One Nine Two", "Thats my Kung Fu", hex) == 0, "AESEncrypt");
  expect(strcmp(hex, "1000000029C3505F571420F6402299B31A02D73A") == 0, "AESEncrypt text");
  expect(AESDecrypt(hex, "Thats my Kung Fu", plain) == 0, "AESDecrypt");
  expect(strcmp(plain, "Two One Nine Two") == 0, "AESDecrypt text");

  memset(&record, 0, sizeof record);
  record.FirstNumber = 42;
  record.SecondNumber = 7;
  /* The numbers are cleared between the two calls, so that 42 and 7 can come back only through
     decryption. */
  expect(EncryptSessionId(&record) == 0, "EncryptSessionId");
  record.FirstNumber = 0;
  record.SecondNumber = 0;
  expect(DecryptSessionId(&record) == 0, "DecryptSessionId");
  expect(record.FirstNumber == 42 && record.SecondNumber == 7, "session numbers");

  /* The reentrant entries: the caller's own record and server name. */
  config.Emoticons = 1;
  /* Emoticons was switched on after InitWikiPage; this call sees it because it reads the record
     passed to it. */
  size = WikiToHtmlConfigured(&config, "a :-) b", "", NULL, NULL, 0);
  expect(size > 0, "WikiToHtmlConfigured size");
  html = malloc((size_t)size + 1);
  if (html == NULL) return 2;
  expect(WikiToHtmlConfigured(&config, "a :-) b", "", NULL, html, (size_t)size + 1) == size,
         "WikiToHtmlConfigured");
  /* The image path begins with the IconPath of that same record. */
  expect(strstr(html, "images/emoticon-smile.gif") != NULL, "WikiToHtmlConfigured emoticon");
  free(html);
  /* A missing configuration is reported as -1, so a caller must check the sign before using the
     result as a size. */
  expect(WikiToHtmlConfigured(NULL, "a", "", NULL, NULL, 0) == -1, "WikiToHtmlConfigured null");
  record.FirstNumber = 3;
  record.SecondNumber = 4;
  expect(EncryptSessionIdWith("wiki.example.org", &record) == 0, "EncryptSessionIdWith");
  record.FirstNumber = 0;
  record.SecondNumber = 0;
  expect(DecryptSessionIdWith("wiki.example.org", &record) == 0, "DecryptSessionIdWith");
  expect(record.FirstNumber == 3 && record.SecondNumber == 4, "session numbers, own server name");

  if (failures == 0) printf("c_consumer: Pellora %s works\n", PELLORA_VERSION_STRING);
  return failures == 0 ? 0 : 1;
}
