// Greets the visitor; #PROJNAME# below is replaced when the site is published.
document.addEventListener("DOMContentLoaded", function () {
    console.log("Welcome to #PROJNAME#");
});
