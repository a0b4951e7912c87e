// The help texts of the About pages and the credits, in the sprite font's
// colour codes: \\ red, / blue, @ green, & purple, № orange, ~ back to white.
#pragma once

namespace game::menu::about {

// Page 6: spin attack.
inline constexpr const char* kText64 =
    "an ability of some characters \n"
    "that is active during jumping\n"
    "and rolling,deals damage to  \n"
    "survivors,if two characters \n"
    "collide in the spin state,   \n"
    "they will push off from each \n"
    "other,cancelling spin for    \n"
    "survivors";

// Page 7: hits.
inline constexpr const char* kText160 =
    "an ability of most characters \n"
    "that is capable of dealing \n"
    "damage through spinning.if a \n"
    "survivor hits an enemy - they\n"
    "stun them,while survivors get\n"
    "damage from enemy hits";

// Page 8: parry.
inline constexpr const char* kText72 =
    "activates if two enemy players\n"
    "hit each other at once.in    \n"
    "this case,both are thrown    \n"
    "back without being stunned or\n"
    "taking damage,unless one of  \n"
    "them hits too early";

// Page 9: revival.
inline constexpr const char* kText80 =
    "is survivor's ability to bring\n"
    "back other downed ones if they\n"
    "have at least 3 rings and the\n"
    "more rings you have - the faster\n"
    "the revival is,each survivor\n"
    "can be revived only once and\n"
    "regain two hp upon doing so,\n"
    "survivors have 30 seconds to\n"
    "get revived,timer will slow\n"
    "down if exe is near to the body.\n"
    "several players can revive one\n"
    "player,in that case ressurection\n"
    "will be faster and will take\n"
    "away required rings from all \n"
    "ressurecting players.if several\n"
    "bodies are close to each other -\n"
    "they can be revived at once";

// Page 10: hiding.
inline constexpr const char* kText88 =
    "players can hide behind some  \n"
    "objects, which covers them   \n"
    "but disables their specials, \n"
    "players can still get hurt  \n"
    "while being hidden,press down \n"
    "behind the object to get     \n"
    "covered. however, standing in \n"
    "one place for too long will \n"
    "slow the survivors down, so \n"
    "hiding for too long is \n"
    "not reliable";

// Page 11: rings.
inline constexpr const char* kText95 =
    "randomly appear on the map,      \n"
    "collecting 10 rings will restore\n"
    "one health point but taking     \n"
    "damage will cause all collected \n"
    "rings to scatter,having 10 rings\n"
    "at full hp will allow healing   \n"
    "injured survivor,exe can shatter\n"
    "the rings";

// Page 12: red rings.
inline constexpr const char* kText105 =
    "can appear randomly instead of\n"
    "regular rings,collecting one \n"
    "will disable survivor's      \n"
    "specials and reveal their    \n"
    "location to exe during 10    \n"
    "seconds,getting red ring wont\n"
    "let you escape until its     \n"
    "effect runs out.each collected\n"
    "golden ring will reduce red\n"
    "ring's effect for 0.5 sec.\n"
    "and 2 sec. during the escape \n"
    "time";

// Page 13: corruption.
inline constexpr const char* kText111 =
    "first half of killed survivors\n"
    "becomes corrupted after death\n"
    "corrupted victims have no    \n"
    "health restriction,have lower\n"
    "cooldown on some abilities to\n"
    "damage survivors";

// Page 14: sudden death.
inline constexpr const char* kText117 =
    "is active when game timer is  \n"
    "on two or less minutes,during\n"
    "this time rebirth is no      \n"
    "longer available";

// Page 15: escape.
inline constexpr const char* kText123 =
    "is game's last minute when\n"
    "you have to find the green\n"
    "warp ring or stop survivors \n"
    "from getting there,during\n"
    "this time all post-damage \n"
    "invincibility will fade away \n"
    "faster,letting at least one \n"
    "survivor escape makes exe\n"
    "lose,unless time is not over\n"
    "exit is available at 50 sec.";

// Page 16: map difficulty.
inline constexpr const char* kText129 =
    "is decided by the size,amount \n"
    "of traps and branching of the\n"
    "map,№medium maps ~have 180   \n"
    "seconds of minimal time.@easy\n"
    "maps ~have a lot of space and\n"
    "more ways to escape,but      \n"
    "survivors have to survive for\n"
    "25 seconds longer.\\hard maps \n"
    "~take 25 seconds less,but    \n"
    "usually are small or filled  \n"
    "with traps.&madness maps     \n"
    "~also have shorten minimal   \n"
    "time but also shorten time  \n"
    "bonus for each new player";

// Page 20: tails.
inline constexpr const char* kText244 =
    "tails has long-ranged attack  \n"
    "which stuns longer with each \n"
    "second of being charged,can  \n"
    "fly and moves fast which    \n"
    "provides him with decent     \n"
    "mobility,charging the     \n"
    "projectile in exe form allows\n"
    "him to take away up to 3 hp  \n"
    "which makes him dangerous,   \n"
    "however longer charge makes  \n"
    "it harder to shoot somebody  \n"
    "down";

// Page 21: knuckles.
inline constexpr const char* kText236 =
    "knuckles is protective        \n"
    "character whose spin and     \n"
    "punch allow him to deter exe,\n"
    "however his speed and jump   \n"
    "height make it harder to     \n"
    "escape or catch up with      \n"
    "survivors in his exe form,can\n"
    "glide for long enough to fly \n"
    "over an obstacle";

// Page 22: eggman.
inline constexpr const char* kText228 =
    "eggman is low-mobile character\n"
    "he may seem too vulnerable,  \n"
    "but his electric field can   \n"
    "protect him better than any  \n"
    "other attack.has double jump \n"
    "which allows him to access   \n"
    "shortcuts or jump over exe.  \n"
    "his trackers make him useful \n"
    "as support as they reveal    \n"
    "location and slow down those \n"
    "who stepped on them, electric\n"
    "field slows survivors down in\n"
    "his exe form";

// Page 23: amy.
inline constexpr const char* kText220 =
    "amy's specials provide her    \n"
    "with good defence and \n"
    "mobility,however not having  \n"
    "them charged makes her very \n"
    "vulnerable.her attacks can't \n"
    "be parried,she's pretty fast \n"
    "by herself,but also has the  \n"
    "hammer jump which allows her \n"
    "to access shortcuts and hit  \n"
    "enemies on jump's start";

// Page 24: cream.
inline constexpr const char* kText212 =
    "cream has very high mobility  \n"
    "thanks to her general speed  \n"
    "and faster acceleration.her  \n"
    "instant boost and glide give \n"
    "her better control on her    \n"
    "speed.she can't fight back   \n"
    "aside from bouncing exe off. \n"
    "her ability to spawn 3 rings \n"
    "(2 red rings in exe form)    \n"
    "makes her a good support";

// Page 25: sally.
inline constexpr const char* kText204 =
    "despite having medium speed, \n"
    "sally can accelerate really \n"
    "fast using her slide,which \n"
    "also provides her with\n"
    "maneuverability.for defence \n"
    "she has a kick that can be\n"
    "performed only in the air, \n"
    "the shield to ignore one hit.\n"
    "shattering shield with spin or    \n"
    "hit will throw her back.for \n"
    "her exe form,shards can  \n"
    "also damage near survivors";

// Page 26: exe.
inline constexpr const char* kText196 =
    "\\vorpo.exe~ can become        \n"
    "\\invisible~ for survivors,   \n"
    "during this ability he is    \n"
    "constantly tracking nearest \n"
    "survivor and is immune to all\n"
    "incoming damage. he can also\n"
    "cancel his spin, this will   \n"
    "allow him to avoid bouncing  \n"
    "off of survivors. all killers\n"
    "can do that. \n"
    " \n"
    "the tale of vorpo.exe began as  \n"
    "a story passed around forums   \n"
    "about a haunted game disc,     \n"
    "fans retold it in comics,     \n"
    "animations and small games,   \n"
    "and this one keeps its shape.";

// Page 27: chaos.
inline constexpr const char* kText188 =
    "/chaos~ has medium range attacks\n"
    "that deal low damage. his air\n"
    "attack is a /dash~, that can be\n"
    "aimed and /redirected~ by dashing\n"
    "again in the direction he's\n"
    "facing upon impacting with a\n"
    "surface. chaos' special is the\n"
    "/form of liquid~, which allows\n"
    "him accelerating faster and\n"
    "tracking nearest survivors.\n"
    "getting hit cancels this form.\n"
    "he can also cancel his spin,\n"
    "this will allow him to avoid\n"
    "bouncing off of survivors.\n"
    "all killers can do that. \n"
    "\n"
    "chaos first appeared in the     \n"
    "fan game 'rising waters',     \n"
    "made by\n"
    "№the tide lane team       \n"
    "in 2014.";

// Page 28: exetior.
inline constexpr const char* kText180 =
    "\\exetior~ is slightly slower  \n"
    "than the other killers, but  \n"
    "he is capable of making that \n"
    "up with his great offense.he\n"
    "has a \\stomp~, it sends out \n"
    "a shockwave upon landing,  \n"
    "dealing damage. his special  \n"
    "is placing down a \\black ring~,\n"
    "that allows him to track    \n"
    "nearest survivors. however,  \n"
    "black rings can be countered \n"
    "by taking them with 5 rings  \n"
    "in stock. he can also cancel \n"
    "his spin, this will allow him\n"
    "to avoid bouncing off of     \n"
    "survivors. all killers can do\n"
    "that. \n"
    " \n"
    "exetior first appeared in 'the  \n"
    "last ring', made by @hollow fern~ \n"
    "in 2016.";

// Page 29: exeller.
inline constexpr const char* kText172 =
    "\\exeller~ can create \\clones~ that \n"
    "reveal the location of survivors \n"
    "within their field of view, up \n"
    "to two and \\teleport~ to each one, \n"
    "replacing them and allowing \n"
    "him to track nearest survivors\n"
    "this ability provides exeller \n"
    "great strategic potential in \n"
    "all eniviorments. he can also \n"
    "cancel his spin, this will \n"
    "allow him to avoid bouncing \n"
    "off of survivors.all killers \n"
    "can do that. \n"
    " \n"
    "exeller first appeared in the  \n"
    "fan game 'mirror hill' and its \n"
    "sequel 'mirror hill 2',       \n"
    "both made by №quiet lantern~  \n"
    "studio, released in 2017    \n"
    "and 2019.";

// Nine sections of a role heading and its names, each followed by a line
// holding one space; the last line names the community.
inline constexpr const char* kCredits =
    "/coding: \n"
    "~-ashwren \n"
    "-bitmoth \n"
    "-kestrel  \n"
    "-lumenk \n"
    "-orbweaver \n"
    "-tallow \n"
    " \n"
    "/level design: \n"
    "~-brackenfold \n"
    "-cinderpath \n"
    "-dovetail \n"
    "-emberline \n"
    "-fernwhistle \n"
    "-gullrock \n"
    "-hazelrun \n"
    "-ironbark \n"
    " \n"
    "/sprites: \n"
    "~-juniper \n"
    "-kettlebell \n"
    "-larkspur \n"
    "-mossgate \n"
    "-nettlefox \n"
    "-oakhollow \n"
    "-pebbledash \n"
    "-quillon \n"
    "-rookery \n"
    " \n"
    "/music: \n"
    "~-saltmarsh \n"
    "-thistle \n"
    "-umberlight \n"
    "-vesper \n"
    "-willowisp \n"
    " \n"
    "/sound: \n"
    "~-yarrow \n"
    "-zephyrine \n"
    "-acornbell \n"
    "-birchsong \n"
    " \n"
    "/backgrounds: \n"
    "~-cobblestone \n"
    "-driftwood \n"
    "-elderberry \n"
    "-flintlock \n"
    "-goldcrest \n"
    "-heathrow \n"
    " \n"
    "/testers: \n"
    "~-inkcap \n"
    "-jackdaw \n"
    "-kingfisher \n"
    "-lichen \n"
    "-marigold \n"
    "-nightjar \n"
    "-osprey \n"
    "-plover \n"
    "-quartzvein \n"
    "-redstart \n"
    "-sandpiper \n"
    "-teasel \n"
    " \n"
    "/translation: \n"
    "~-upland \n"
    "-verdigris \n"
    "-wagtail \n"
    "-xylem \n"
    " \n"
    "/thanks: \n"
    "~-yellowhammer \n"
    "-zinnia \n"
    "-alderfly \n"
    "-bramble \n"
    "-coppice \n"
    " \n"
    "made with the \\orvolith~ community";

}  // namespace game::menu::about
