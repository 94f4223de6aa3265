/*
 * Keeps the whole privacy policy page as a constant inside the program, so getting it reads no
 * file and builds no string.
 */
#include "server/http/privacy_page.h"

namespace quarzel::server {

// The view points at a string literal, which lives as long as the program, so a caller may keep it
// without copying the text. Its length is counted up to the terminating zero, so the page must
// hold no zero byte.
std::string_view PrivacyPolicyPage() {
  // The page starts right after the opening parenthesis, so the doctype comes first with no blank
  // line before it. The literal ends at the first closing parenthesis followed directly by a
  // double quote, so page text must not contain that pair. Figures such as the 30 days of a
  // session are plain words that nothing here ties to a setting.
  return R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Quarzel privacy policy</title>
<style>
body { font-family: sans-serif; max-width: 42em; margin: 2em auto; padding: 0 1em;
       line-height: 1.5; color: #1d2a2a; background: #f4f7f6; }
h1 { color: #0f4c45; }
h2 { color: #16655c; margin-top: 1.6em; }
</style>
</head>
<body>
<h1>Quarzel privacy policy</h1>
<p>Quarzel is a dominoes game. You can play against the computer without an account;
nothing about those games leaves your device. This page says what the Quarzel service
keeps when you create an account, and why.</p>

<h2>What we keep</h2>
<ul>
<li><b>Your account:</b> the e-mail address and the user name you register with. Your
password is never stored; the service keeps only a one-way hash of it, from which the
password cannot be recovered.</li>
<li><b>Your game record:</b> games played, wins, your coin balance, coins earned, master
mode wins and losses, and one entry per stake match (time, entry fee, coins before and
after, and whether it was won, lost or left).</li>
<li><b>Your picture:</b> the avatar you choose. It is shown to other players next to your
name.</li>
<li><b>Sign-in sessions:</b> a session lasts 30 days and is stored on the service only as a
hash. Your device keeps its session in a file only you can read.</li>
</ul>

<h2>Who sees it</h2>
<p>Other players see your user name, picture, games played, wins and coins earned on the
leaderboard and in rooms. Your e-mail address is yours: it is shown on your own profile
only, and the service never gives it to another player. Nobody else is given any of this,
and it is not used for advertising.</p>

<h2>Payments</h2>
<p>Coin purchases and payouts are made with your account on the payment platform; the game
sends your payment e-mail and password to that platform only, over a secured connection,
and never stores the password. The last payment e-mail you used is remembered on your device
to fill the form next time.</p>

<h2>Advertising</h2>
<p>The game shows its own house advertisements; they are part of the game and collect
nothing.</p>

<h2>Your choices</h2>
<p>You can sign out at any time from your profile. To have your account and record
deleted, ask the operator of the Quarzel service you play on.</p>
</body>
</html>
)";
}

}  // namespace quarzel::server
